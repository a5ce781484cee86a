// Arbitrary text split into its runs and "@X" colour codes, checked against a small model
// of the code rules kept here; then written on any row and column, stripped of its codes
// and exported, each checked against those runs.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/text_export.h"
#include "colourcodes/coded_line.h"
#include "colourcodes/colour_codes.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/output_checks.h"
#include "platform/cp437.h"
#include "platform/text.h"
#include "platform/video.h"
#include "viewer/page_display.h"

using kova::fuzz::Require;
namespace au = kova::authoring;
namespace cc = kova::colourcodes;
namespace pf = kova::platform;

namespace {

// The console's video memory, as the code under test left it.
KOVA_FUZZ_CHECKER const std::uint8_t* Video() { return pf::CurrentConsole().Memory().data(); }

constexpr int LastColumn = pf::ScreenColumns;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

struct ModelCode {
  std::uint8_t attr;
  bool wellFormed;
};

// A code from what follows its "@X": the next two characters, or fewer at the end of the
// text.
ModelCode ModelCodeOf(std::string_view after) {
  if (after.size() >= 2) {
    const int hi = HexDigit(after[0]), lo = HexDigit(after[1]);
    if (hi >= 0 && lo >= 0) return {static_cast<std::uint8_t>(hi * 16 + lo), true};
    if (after[0] == '$' && lo >= 0) return {static_cast<std::uint8_t>(lo), true};
    return {0, false};
  }
  if (after.size() == 1 && HexDigit(after[0]) >= 0)
    return {static_cast<std::uint8_t>(HexDigit(after[0])), true};
  return {0, false};  // nothing left, a lone "$" or a lone non-digit
}

std::uint8_t ModelAttribute(std::string_view after) { return ModelCodeOf(after).attr; }

struct Cell {
  std::uint8_t ch;
  std::uint8_t attr;
};

struct Model {
  std::vector<Cell> cells;  // every visible character, before the cut at column 80
  std::uint8_t endAttr;
};

// One pass, left to right: a code takes "@X" and up to two more characters and writes
// nothing; every other character is one cell.
Model ModelWrite(std::string_view text, std::uint8_t attr) {
  Model model{{}, attr};
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '@' && i + 1 < text.size() && text[i + 1] == 'X') {
      const std::string_view after = text.substr(i + 2, 2);
      model.endAttr = ModelAttribute(after);
      i += 2 + after.size();
    } else {
      model.cells.push_back({pf::Byte(text[i]), model.endAttr});
      ++i;
    }
  }
  return model;
}

// Deletes the first "@X" and the two characters after it, searching again from the start
// each time, until none is left.
std::string ModelStrip(std::string text) {
  for (;;) {
    const std::size_t at = text.find("@X");
    if (at == std::string::npos) return text;
    text = text.substr(0, at) + text.substr(at + 4 > text.size() ? text.size() : at + 4);
  }
}

// A screen with no two neighbouring cells alike, so a stray or missed write shows.
void FillScreen() {
  for (std::size_t cell = 0; cell < pf::ScreenImageBytes / 2; ++cell) {
    pf::PutCell(static_cast<int>(cell / pf::ScreenColumns) + 1,
                static_cast<int>(cell % pf::ScreenColumns) + 1,
                static_cast<std::uint8_t>(cell * 37 + 11),
                static_cast<std::uint8_t>(cell * 13 + 5));
  }
}

// The parser's pieces of `text`, checked against the model, as the cells they show.
Model CheckPieces(std::string_view text, std::uint8_t attr) {
  const Model model = ModelWrite(text, attr);
  Model runs{{}, attr};
  std::size_t at = 0;
  bool afterText = false;
  for (const cc::CodedPiece& piece : cc::CodedLine(text, attr)) {
    Require(piece.text.data() == text.data() + at && !piece.text.empty(),
            "a piece does not start where the one before ended");
    at += piece.text.size();
    if (piece.kind == cc::CodedPiece::Kind::Text) {
      Require(!afterText, "two text runs side by side");
      Require(piece.text.find("@X") == std::string_view::npos, "a text run holds an \"@X\"");
      Require(piece.attr == runs.endAttr, "a text run is not in the attribute in force");
      for (char c : piece.text) runs.cells.push_back({pf::Byte(c), piece.attr});
    } else {
      Require(piece.text.substr(0, 2) == "@X", "a code does not start with \"@X\"");
      const std::size_t left = text.size() - (at - piece.text.size());
      Require(piece.text.size() == (left < 4 ? left : 4), "a code does not take two more");
      const ModelCode code = ModelCodeOf(piece.text.substr(2));
      Require(piece.attr == code.attr, "a code sets another attribute than the model's");
      Require(piece.wellFormed == code.wellFormed,
              "a code is well formed where the model's is not");
      runs.endAttr = piece.attr;
    }
    afterText = piece.kind == cc::CodedPiece::Kind::Text;
  }
  Require(at == text.size(), "the pieces do not cover the text");
  Require(runs.endAttr == model.endAttr, "the pieces end in another attribute than the model");
  Require(runs.cells.size() == model.cells.size(), "the runs hold another count of characters");
  for (std::size_t i = 0; i < runs.cells.size(); ++i) {
    Require(runs.cells[i].ch == model.cells[i].ch && runs.cells[i].attr == model.cells[i].attr,
            "a character of the runs is not the model's");
  }
  return runs;
}

void CheckWrite(std::string_view text, int col, int row, std::uint8_t attr) {
  // The text a call can be given holds at most 255 characters.
  const Model model = CheckPieces(pf::CutText(text), attr);
  FillScreen();
  std::uint8_t before[pf::ScreenImageBytes];
  std::memcpy(before, Video(), sizeof before);

  const cc::CodedEnd end = cc::WriteCoded(text, col, row, attr);

  const int shown = static_cast<int>(model.cells.size()) < LastColumn + 1 - col
                        ? static_cast<int>(model.cells.size())
                        : LastColumn + 1 - col;
  Require(end.col == col + shown, "CodedEnd.col is not the column after the last cell written");
  Require(end.attr == model.endAttr, "CodedEnd.attr is not the attribute the pieces end in");
  for (int r = 1; r <= pf::TextRows; ++r) {
    for (int c = 1; c <= LastColumn; ++c) {
      const int at = pf::CellOffset(r, c);
      if (r == row && c >= col && c < col + shown) {
        const Cell& want = model.cells[static_cast<std::size_t>(c - col)];
        Require(pf::CellChar(r, c) == want.ch, "a cell does not hold the runs' character");
        Require(pf::CellAttr(r, c) == want.attr, "a cell is not in its run's attribute");
      } else if (r == row && c < col) {
        Require(std::memcmp(before + at, Video() + at, 2) == 0,
                "a cell before the column was written");
      } else if (r == row) {
        Require(std::memcmp(before + at, Video() + at, 2) == 0,
                "a cell past the text's end was written");
      } else {
        Require(std::memcmp(before + at, Video() + at, 2) == 0,
                "a cell on another row was written");
      }
    }
  }
}

void CheckStrip(std::string_view text) {
  const pf::Text stripped = cc::StripCodes(text);
  const std::string cut = pf::CutText(text);
  Require(stripped.find("@X") == pf::Text::npos, "StripCodes left an \"@X\"");
  Require(stripped.size() <= pf::MaxTextLength, "StripCodes returned more than 255 characters");
  if (cut.find("@X") == std::string::npos)
    Require(stripped == cut, "a text without codes did not come back unchanged");
  Require(stripped == ModelStrip(cut),
          "StripCodes differs from deleting the first code again and again");
  // The runs joined, unless a code taken out joins an "@" to an "X" and so forms another.
  std::string joined;
  for (const Cell& cell : CheckPieces(cut, 0).cells) joined += static_cast<char>(cell.ch);
  Require((stripped == joined) == (joined.find("@X") == std::string::npos),
          "StripCodes is not the runs joined, or is where a code was formed");
}

// A line exported plain and coloured: the runs' glyphs, in the colours of their attributes,
// from the page's default colours.
void CheckExport(std::string_view line) {
  const Model runs = CheckPieces(line, kova::viewer::DefaultAttr);
  const std::u32string plain =
      kova::fuzz::DecodeUtf8(au::ExportLine(line, au::ExportStyle::Text), "plain export");
  Require(plain.size() == runs.cells.size() + 1 && plain.back() == U'\n',
          "the plain export of a line is not its runs and a line end");
  const std::vector<std::vector<kova::fuzz::DrawnGlyph>> drawn =
      kova::fuzz::ParseAnsiLines(au::ExportLine(line, au::ExportStyle::Ansi));
  Require(drawn.size() == 1 && drawn[0].size() == runs.cells.size(),
          "the coloured export of a line is not one line of its runs");
  for (std::size_t i = 0; i < runs.cells.size(); ++i) {
    const char32_t glyph = pf::Cp437ToUnicode(runs.cells[i].ch);
    Require(plain[i] == glyph && drawn[0][i].glyph == glyph,
            "an exported glyph is not its run's character");
    Require(drawn[0][i].look == kova::fuzz::LookOfAttribute(runs.cells[i].attr),
            "an exported glyph is not in its run's colours");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kova::fuzz::StartHeadlessPlatform();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // 80 and 23 share no factor, so the byte's residues pair columns with varied rows; rows
  // 1 and 25 stay free to show a write that runs on.
  const int col = 1 + data[0] % LastColumn;
  const int row = 2 + data[0] % 23;
  const std::uint8_t attr = data[1];
  const std::string_view text = kova::fuzz::AsText(data + 2, size - 2);
  try {
    CheckWrite(text, col, row, attr);
    CheckStrip(text);
    CheckExport(text);
    if (text.size() > pf::MaxTextLength) {
      CheckWrite(text.substr(0, pf::MaxTextLength), col, row, attr);
      CheckStrip(text.substr(0, pf::MaxTextLength));
    }
  } catch (const kova::fuzz::ProcessEnded&) {
    Require(false, "a colour-code operation ended the process");
  }
  return 0;
}
