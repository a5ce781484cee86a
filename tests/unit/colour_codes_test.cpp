#include "colourcodes/colour_codes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "colourcodes/coded_line.h"

#include "platform/video.h"
#include "tests/unit/headless.h"

namespace kova {
namespace {

using colourcodes::CodedLine;
using colourcodes::CodedPiece;
using colourcodes::StripCodes;
using colourcodes::WriteCoded;

// The pieces as one line of text: `"ab" 07` for a run in 07, `[@X1F] 1F` for a code that
// sets 1F, `[@XZZ]! 00` for an ill-formed one.
std::string Pieces(std::string_view line, std::uint8_t attr) {
  std::string out;
  for (const CodedPiece& piece : CodedLine(line, attr)) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", piece.attr);
    if (!out.empty()) out += ' ';
    if (piece.kind == CodedPiece::Kind::Text) {
      out += '"' + std::string(piece.text) + "\" " + hex;
    } else {
      out += '[' + std::string(piece.text) + ']' + (piece.wellFormed ? "" : "!") + ' ' + hex;
    }
  }
  return out;
}

TEST(CodedLine, SplitsALineIntoRunsAndCodes) {
  const struct {
    const char* name;
    std::string line;
    std::uint8_t attr;
    std::string pieces;
  } cases[] = {
      {"empty", "", 0x07, ""},
      {"plain", "plain", 0x07, R"("plain" 07)"},
      {"plain in the attribute given", "ab", 0x4E, R"("ab" 4E)"},
      {"code first", "@X1FHello", 0x07, R"([@X1F] 1F "Hello" 1F)"},
      {"codes between", "ab@X4Ecd@X07ef", 0x07, R"("ab" 07 [@X4E] 4E "cd" 4E [@X07] 07 "ef" 07)"},
      {"codes side by side", "@X1F@X2E", 0x07, R"([@X1F] 1F [@X2E] 2E)"},
      {"lower-case digits", "@X4fA", 0x07, R"([@X4f] 4F "A" 4F)"},
      {"black on black, well formed", "@X00a", 0x07, R"([@X00] 00 "a" 00)"},
      {"dollar and digit", "@X$Fabc", 0x07, R"([@X$F] 0F "abc" 0F)"},
      {"digit and blank", "@X7 abc", 0x07, R"([@X7 ]! 00 "abc" 00)"},
      {"blank and digit", "@X 7abc", 0x07, R"([@X 7]! 00 "abc" 00)"},
      {"letters beyond F", "@XZZabc", 0x4E, R"([@XZZ]! 00 "abc" 00)"},
      {"dollar alone", "@X$ x", 0x07, R"([@X$ ]! 00 "x" 00)"},
      {"dollar at the end", "a@X$", 0x07, R"("a" 07 [@X$]! 00)"},
      {"one digit at the end", "ab@X1", 0x07, R"("ab" 07 [@X1] 01)"},
      {"code with nothing after", "ab@X", 0x07, R"("ab" 07 [@X]! 00)"},
      {"a mark as the digits", "@X@X1F", 0x07, R"([@X@X]! 00 "1F" 00)"},
      {"an at sign before a code", "@@X12X34", 0x07, R"("@" 07 [@X12] 12 "X34" 12)"},
      {"lower-case x is text", "abc@x1Fdef", 0x07, R"("abc@x1Fdef" 07)"},
      {"at sign not before X", "50@ off", 0x07, R"("50@ off" 07)"},
      {"at sign last", "ends@", 0x07, R"("ends@" 07)"},
      {"taken whole past 255", std::string(300, 'a') + "@X1F", 0x07,
       '"' + std::string(300, 'a') + R"(" 07 [@X1F] 1F)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pieces(c.line, c.attr), c.pieces) << c.name;
    // The pieces cover the line in order, and the attribute at the end is the last piece's.
    std::string joined;
    CodedLine walk(c.line, c.attr);
    std::uint8_t last = c.attr;
    for (CodedPiece piece; walk.Next(piece);) {
      joined += piece.text;
      last = piece.attr;
    }
    EXPECT_EQ(joined, c.line) << c.name;
    EXPECT_EQ(walk.Attr(), last) << c.name;
  }
}

class ColourCodes : public testing::HeadlessTest {
 protected:
  // Row 5 starts as dots in an attribute no code gives, so unwritten cells show.
  void SetUp() override {
    HeadlessTest::SetUp();
    platform::FillAt(80, '.', 5, 1, 0x99);
  }
  // Cells of row 5 from `col` as far as `count`.
  static std::pair<std::string, std::string> Cells(int col, std::size_t count) {
    const auto from = static_cast<std::size_t>(col - 1);
    return {RowText(5).substr(from, count), RowAttrs(5).substr(2 * from, 2 * count)};
  }
};

struct CodedCase {
  const char* name;
  std::string text;
  int col;
  std::string shown;  // row 5 from column `col`, up to the first untouched dot
  std::string attrs;  // two hex digits per shown cell
};

TEST_F(ColourCodes, WriteCodedObeysTheCodes) {
  const CodedCase cases[] = {
      {"code first", "@X1FHello", 1, "Hello", "1F1F1F1F1F"},
      {"codes between", "ab@X4Ecd@X07ef", 3, "abcdef", "07074E4E0707"},
      {"lower-case x is text", "abc@x1Fdef", 1, "abc@x1Fdef", "07070707070707070707"},
      {"digit and blank", "@X7 abc", 1, "abc", "000000"},
      {"letters beyond F", "@XZZabc", 1, "abc", "000000"},
      {"dollar and digit", "@X$Fabc", 1, "abc", "0F0F0F"},
      {"lower-case digits", "@X4fA", 1, "A", "4F"},
      {"at sign not before X", "50@ off", 1, "50@ off", "07070707070707"},
      {"at sign last", "ends@", 1, "ends@", "0707070707"},
      {"rescan is not done when writing", "@@X12X34", 1, "@X34", "07121212"},
      {"one digit at the end", "ab@X1", 1, "ab", "0707"},
      {"code with nothing after", "ab@X", 1, "ab", "0707"},
      {"dollar alone", "@X$ x", 1, "x", "00"},
  };
  for (const auto& c : cases) {
    platform::FillAt(80, '.', 5, 1, 0x99);
    WriteCoded(c.text, c.col, 5, 0x07);
    auto [text, attrs] = Cells(c.col, c.shown.size() + 1);
    EXPECT_EQ(text, c.shown + ".") << c.name;
    EXPECT_EQ(attrs, c.attrs + "99") << c.name;
  }
}

TEST_F(ColourCodes, WriteCodedReportsWhereItEnded) {
  const struct {
    std::string text;
    int col;
    std::uint8_t startAttr;
    int endCol;
    std::uint8_t endAttr;
  } cases[] = {
      {"plain", 1, 0x07, 6, 0x07},
      {"ab@X1", 1, 0x07, 3, 0x01},
      {"ab@X", 1, 0x07, 3, 0x00},
      {"x@X4E", 10, 0x1F, 11, 0x4E},
      {std::string(100, 'a'), 1, 0x07, 81, 0x07},
      {"@X1E" + std::string(100, 'a'), 1, 0x07, 81, 0x1E},
  };
  for (const auto& c : cases) {
    const colourcodes::CodedEnd end = WriteCoded(c.text, c.col, 5, c.startAttr);
    EXPECT_EQ(end.col, c.endCol) << c.text;
    EXPECT_EQ(end.attr, c.endAttr) << c.text;
  }
}

TEST_F(ColourCodes, NothingIsWrittenPastColumn80) {
  for (const std::string& text : {std::string(100, 'a'), "@X1F" + std::string(100, 'b')}) {
    platform::FillAt(80, '.', 6, 1, 0x99);
    WriteCoded(text, 70, 5, 0x07);
    EXPECT_EQ(RowText(5).substr(69), std::string(11, text.back()));
    EXPECT_EQ(RowText(6), std::string(80, '.')) << "ran on into the next row";
  }
}

TEST_F(ColourCodes, A255CharacterTextWithCodesEndingInACodeIsWrittenOnce) {
  // Codes in the last four positions must not read past the text.
  std::string text = std::string(251, 'a') + "@X1F";
  ASSERT_EQ(text.size(), 255u);
  WriteCoded(text, 1, 5, 0x07);
  EXPECT_EQ(RowText(5), std::string(80, 'a'));
  text = std::string(253, 'a') + "@X";
  EXPECT_EQ(WriteCoded(text, 1, 5, 0x07).attr, 0x00);
}

TEST(StripCodes, RemovesEveryCodeAndTheCodesDeletionsForm) {
  const std::pair<std::string, std::string> cases[] = {
      {"@X1FHello@X07", "Hello"},
      {"ab@X1", "ab"},
      {"ab@X", "ab"},
      {"@@X12X34", ""},
      {"abc@x1Fdef", "abc@x1Fdef"},
      {"50@ off", "50@ off"},
      {"@X7 abc", "abc"},
      // The code a deletion forms takes part of the next code, and what is left is read
      // again: "@X@X34" is left, then "34".
      {"@@X12X@X34", "34"},
      {"@@@X12X34X56", ""},
      {"a@@X1FXb", "a"},
      // Runs of "@" kept on either side of a code: each formed code takes one of them.
      {"@@X11@@X12X34X56", ""},
      {"x@ab@X12X34", "x@abX34"},
      // Cut at 255 first: the last code loses its digits and its "X", and the "@" stays.
      {std::string(254, 'a') + "@X1F", std::string(254, 'a') + "@"},
      {"no codes", "no codes"},
      {"", ""},
  };
  for (const auto& [text, stripped] : cases) {
    EXPECT_EQ(StripCodes(text), stripped) << text;
    EXPECT_EQ(colourcodes::StrippedLength(text), stripped.size()) << text;
  }
}

TEST(StripCodes, KeepsAtMost255Characters) {
  EXPECT_EQ(StripCodes(std::string(300, 'a')).size(), 255u);
}

}  // namespace
}  // namespace kova
