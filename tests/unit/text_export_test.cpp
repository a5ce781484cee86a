// Articles and title images written as UTF-8 text, against the screen's own rendering: the
// glyph table, the cells the coded writer paints, and the 256-colour mapping.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "authoring/issue_bytes.h"
#include "authoring/text_export.h"
#include "colourcodes/coded_line.h"
#include "colourcodes/colour_codes.h"
#include "platform/cp437.h"
#include "platform/terminal/colour_map.h"
#include "platform/video.h"
#include "tests/unit/headless.h"
#include "viewer/page_display.h"

namespace kova {
namespace {

using authoring::ExportLine;
using authoring::ExportStyle;

// Encodes one code point in one to three bytes, which reaches U+FFFF; there is no four-byte
// branch. U+263A takes the last branch and gives E2 98 BA.
std::string Utf8(char32_t u) {
  std::string s;
  if (u < 0x80) {
    s += static_cast<char>(u);
  } else if (u < 0x800) {
    s += static_cast<char>(0xC0 | (u >> 6));
    s += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (u >> 12));
    s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (u & 0x3F));
  }
  return s;
}

std::string ScreenGlyph(unsigned char b) { return Utf8(platform::Cp437ToUnicode(b)); }

// One cell of coloured output: its glyph and the colours in force when it came.
struct Cell {
  std::string glyph;
  // Indexes into the 256-colour palette; -1 means that no SGR has set the colour since the start
  // or the last reset.
  int fg, bg;
  bool blink;
  bool operator==(const Cell&) const = default;
};

// Lets a failed comparison of cells print glyphs and colours instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Cell& c) {
  return os << "'" << c.glyph << "' " << c.fg << "/" << c.bg << (c.blink ? " blink" : "");
}

// Reads SGR output as a terminal would, one output line at a time. A cell drawn in colours
// no SGR has set yet is a fault: the terminal's own defaults would show.
struct Decoded {
  std::vector<std::vector<Cell>> lines;
  // Collected rather than asserted on the spot, so that a caller can report the first one under
  // its own trace.
  std::vector<std::string> faults;
};

Decoded DecodeAnsi(const std::string& out) {
  Decoded d;
  // The last entry is the line being filled. Each line end opens another, so complete output
  // leaves one empty entry over, which is dropped before returning.
  d.lines.emplace_back();
  int fg = -1, bg = -1;
  bool blink = false;
  for (std::size_t i = 0; i < out.size();) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c == 0x1B) {
      // Every sequence is taken to end at the next 'm'. Without one, or without the opening
      // bracket, there is no way to find where text resumes, so decoding stops there.
      const std::size_t m = out.find('m', i);
      if (out.compare(i, 2, "\x1b[") != 0 || m == std::string::npos) {
        d.faults.push_back("not an SGR at byte " + std::to_string(i));
        return d;
      }
      std::vector<int> params;
      std::string body = out.substr(i + 2, m - i - 2);
      // The bound includes body.size(), so an empty body still yields one parameter. An empty
      // parameter reads as 0, which is a reset.
      for (std::size_t at = 0; at <= body.size();) {
        std::size_t end = body.find(';', at);
        if (end == std::string::npos) end = body.size();
        params.push_back(end > at ? std::stoi(body.substr(at, end - at)) : 0);
        at = end + 1;
      }
      for (std::size_t p = 0; p < params.size(); ++p) {
        if (params[p] == 0) {
          fg = bg = -1;
          blink = false;
        } else if (params[p] == 5) {
          blink = true;
        } else if ((params[p] == 38 || params[p] == 48) && p + 2 < params.size() &&
                   params[p + 1] == 5) {
          (params[p] == 38 ? fg : bg) = params[p + 2];
          p += 2;
        } else {
          d.faults.push_back("unexpected SGR parameter " + std::to_string(params[p]));
        }
      }
      i = m + 1;
      continue;
    }
    if (c == '\n') {
      // Colours left on would run into the next line, so each line has to reset before its line
      // end.
      if (fg != -1 || bg != -1 || blink) d.faults.push_back("a line ends without a reset");
      d.lines.emplace_back();
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F) d.faults.push_back("control byte " + std::to_string(c));
    // The lead byte tells the length of the UTF-8 sequence: 0xE2 is below 0xF0, so three bytes
    // make up the one glyph.
    const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (fg < 0 || bg < 0) d.faults.push_back("a cell before any colour is set");
    d.lines.back().push_back({out.substr(i, len), fg, bg, blink});
    i += len;
  }
  if (!d.lines.back().empty()) d.faults.push_back("the output does not end with a line end");
  d.lines.pop_back();
  return d;
}

// Maps the attribute without ice, so bit 7 comes out as blink. The ice test for title images
// builds its expected cells by itself for that reason.
Cell ExpectedCell(unsigned char ch, std::uint8_t attr) {
  const platform::TerminalColours tc =
      platform::MapAttribute(attr, platform::ColourDepth::TwoFiftySix);
  return {ScreenGlyph(ch), tc.foreground, tc.background, tc.blink};
}

TEST(TextExport, EveryByteIsItsScreenGlyph) {
  for (int b = 0; b < 256; ++b) {
    if (b == 0x0D || b == 0x1A) continue;  // line rules, below
    SCOPED_TRACE(b);
    // Built by count and character, so that byte 0 gives a string of length 1; a C string would be
    // empty.
    const std::string line(1, static_cast<char>(b));
    EXPECT_EQ(ExportLine(line, ExportStyle::Text),
              ScreenGlyph(static_cast<unsigned char>(b)) + "\n");
    const Decoded d = DecodeAnsi(ExportLine(line, ExportStyle::Ansi));
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(d.faults.empty()) << d.faults.front();
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_EQ(d.lines[0],
              std::vector<Cell>{ExpectedCell(static_cast<unsigned char>(b), viewer::DefaultAttr)});
  }
}

TEST(TextExport, ControlBytesArePictures) {
  // clang-format off
  const struct { unsigned char b; const char* glyph; } cases[] = {
      {0x00, " "}, {0x01, "☺"}, {0x07, "•"}, {0x08, "◘"}, {0x09, "○"}, {0x0A, "◙"},
      {0x1B, "←"}, {0x1F, "▼"}, {0x7F, "⌂"}, {0xB3, "│"}, {0xFF, "\u00A0"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // The byte 0x0A inside a line becomes a picture; only the "\n" that the export adds is a real
    // line end.
    EXPECT_EQ(ExportLine(std::string(1, static_cast<char>(c.b)), ExportStyle::Text),
              std::string(c.glyph) + "\n")
        << int{c.b};
  }
}

class TextExportScreen : public testing::HeadlessTest {};

// Each line as the viewer's coded writer paints it on row 1: the text export shows the same
// characters, the colour export the same characters in the same colours.
TEST_F(TextExportScreen, CodesAsTheScreenShowsThem) {
  // No expected output is listed, malformed codes included: what the screen shows is the
  // expectation. The last line holds a raw escape sequence as article text; it has to come out as
  // glyphs, since the decoder would report parameter 31 as a fault if it were passed through.
  const char* const lines[] = {
      "plain text",
      "@X1FHello",
      "ab@X4Ecd@X07ef",
      "abc@x1Fdef",
      "@X7 abc",
      "@XZZabc",
      "@X$Fabc",
      "text@X1",
      "text@X",
      "50@ off",
      "ends in @",
      "@@X12X34",
      "@X9Fblink@X1Fsteady@X8Eblink again",
      "@X1Fsame@X1Fcolour",
      "@X00hidden@X0Fshown",
      "@X1F@X2Eab",
      "\x01\x02@X4F\x7F\x1b[31m",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    // Covers the row with an odd character and attribute first, so that a cell the writer skips,
    // or one left from the previous line, shows up as a difference.
    platform::FillAt(platform::ScreenColumns, 0xFA, 1, 1, 0x55);
    const colourcodes::CodedEnd end = colourcodes::WriteCoded(line, 1, 1, viewer::DefaultAttr);
    std::string text;
    std::vector<Cell> cells;
    // end.col is the column after the last painted cell, so the loop stops before it; a line that
    // paints nothing gives no cells.
    for (int col = 1; col < end.col; ++col) {
      text += ScreenGlyph(platform::CellChar(1, col));
      cells.push_back(ExpectedCell(platform::CellChar(1, col), platform::CellAttr(1, col)));
    }
    EXPECT_EQ(ExportLine(line, ExportStyle::Text), text + "\n");
    const Decoded d = DecodeAnsi(ExportLine(line, ExportStyle::Ansi));
    EXPECT_TRUE(d.faults.empty()) << d.faults.front();
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_EQ(d.lines[0], cells);
  }
}

// From @X1F to @X17 only the foreground moves, 231 to 145, so only that is sent. Blink can be
// added alone with 5, but ending it takes a 0, which drops the colours too, so both are sent
// again.
TEST(TextExport, AnsiSetsColoursOnlyWhereTheyChange) {
  // clang-format off
  const struct { const char* line; const char* out; } cases[] = {
      {"", "\n"},
      {"@X1F", "\n"},  // a code with nothing after it draws nothing
      {"abc", "\x1b[38;5;145;48;5;16mabc\x1b[0m\n"},
      {"@X1FHi", "\x1b[38;5;231;48;5;19mHi\x1b[0m\n"},
      {"@X1Fa@X1Fb", "\x1b[38;5;231;48;5;19mab\x1b[0m\n"},
      {"@X1Fa@X17b", "\x1b[38;5;231;48;5;19ma\x1b[38;5;145mb\x1b[0m\n"},
      {"@X1Fa@X2Fb", "\x1b[38;5;231;48;5;19ma\x1b[48;5;34mb\x1b[0m\n"},
      {"@X9Fa@X1Fb", "\x1b[5;38;5;231;48;5;19ma\x1b[0;38;5;231;48;5;19mb\x1b[0m\n"},
      {"@X1Fa@X9Fb", "\x1b[38;5;231;48;5;19ma\x1b[5mb\x1b[0m\n"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(ExportLine(c.line, ExportStyle::Ansi), c.out) << c.line;
}

// With ice, bit 7 is the bright half of the background and nothing blinks.
TEST(TextExport, IceShowsBit7AsABrightBackground) {
  // clang-format off
  const struct { const char* line; const char* out; } cases[] = {
      {"@X9Fa", "\x1b[38;5;231;48;5;63ma\x1b[0m\n"},
      {"@XF0a", "\x1b[38;5;16;48;5;231ma\x1b[0m\n"},
      {"@X1Fa@X9Fb", "\x1b[38;5;231;48;5;19ma\x1b[48;5;63mb\x1b[0m\n"},
      {"@X9Fa@X1Fb", "\x1b[38;5;231;48;5;63ma\x1b[48;5;19mb\x1b[0m\n"},
      {"@X1Fa", "\x1b[38;5;231;48;5;19ma\x1b[0m\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // The third argument turns ice on. For @X9F the background is then colour 9, palette entry 63,
    // where without ice it is colour 1, entry 19, with blink.
    EXPECT_EQ(ExportLine(c.line, ExportStyle::Ansi, true), c.out) << c.line;
  }
  // Without it the same codes blink on the dark background.
  EXPECT_EQ(ExportLine("@X9Fa", ExportStyle::Ansi), "\x1b[5;38;5;231;48;5;19ma\x1b[0m\n");
}

// The export written the straightforward way, cell by cell: each cell's colours from the
// screen's mapping, its SGR spelled out, its glyph from the glyph table. The fast writer
// must give these bytes exactly.
std::string ReferenceLine(std::string_view line, ExportStyle style, bool ice) {
  std::string out;
  // The colours last sent, empty until the first glyph of the line. In text style it stays empty,
  // so no reset is written at the end either.
  std::optional<platform::TerminalColours> shown;
  for (const colourcodes::CodedPiece& piece : colourcodes::CodedLine(line, viewer::DefaultAttr)) {
    // Pieces that are not text draw nothing. Colours are compared only when a glyph comes, so of
    // several codes in a row only the last one matters.
    if (piece.kind != colourcodes::CodedPiece::Kind::Text) continue;
    for (const char c : piece.text) {
      if (style == ExportStyle::Ansi) {
        const platform::TerminalColours want =
            platform::MapAttribute(piece.attr, platform::ColourDepth::TwoFiftySix, ice);
        std::vector<std::string> params;
        const std::string fg = "38;5;" + std::to_string(want.foreground);
        const std::string bg = "48;5;" + std::to_string(want.background);
        // Everything is sent at the first glyph and when blink ends. The leading 0 is needed only
        // in the second case, as at the first glyph there is nothing to clear.
        if (!shown || (shown->blink && !want.blink)) {
          if (shown) params.push_back("0");
          if (want.blink) params.push_back("5");
          params.push_back(fg);
          params.push_back(bg);
        } else {
          if (want.blink && !shown->blink) params.push_back("5");
          if (want.foreground != shown->foreground) params.push_back(fg);
          if (want.background != shown->background) params.push_back(bg);
        }
        // Empty when the cell looks like the one before it; writing the sequence anyway would give
        // "\x1b[m", which is a reset.
        if (!params.empty()) {
          out += "\x1b[";
          for (std::size_t i = 0; i < params.size(); ++i) out += (i ? ";" : "") + params[i];
          out += "m";
        }
        shown = want;
      }
      out += ScreenGlyph(static_cast<unsigned char>(c));
    }
  }
  // A line that drew no glyph, such as "@X1F" alone, set no colour and ends with the bare line
  // end.
  if (shown) out += "\x1b[0m";
  return out + "\n";
}

// Lines where a fast path could part from the reference: codes at the 255-character cut and
// cut short at the end, every control byte, 0x7F and the bytes from 0x80, bit 7 with and
// without ice, the same code again, and other bytes at each place of an ASCII run.
std::vector<std::string> TrickyLines() {
  std::string controls, high;
  for (int b = 0; b < 0x20; ++b) controls += static_cast<char>(b);
  for (int b = 0x80; b < 0x100; ++b) high += static_cast<char>(b);
  // Literals are split after a hex escape where the next letter is itself a hex digit: "\x7f"
  // followed directly by b would be read as one longer escape.
  std::vector<std::string> lines = {
      "",
      "@X1F",
      "plain words, nothing else",
      "@X1Fsame@X1Fcode@X1F again",
      "abc@X",
      "abc@X1",
      "abc@X$",
      "abc@X$F",
      "@XZZ black on black",
      "ends in @",
      "@@X1E@X",
      "a\x7f"
      "b" +
          controls + "@X4Fc" + controls,
      high,
      "@X1E" + high.substr(0, 60) + "@X07" + high.substr(60),
      "caf\x82 na\x8bve \xc9\xcd\xcd\xbb box",
      "@X9Fblink@X1Fsteady@X8Eagain@XF0bright@X0Fx",
      "@X1Fa@X9Fb@X9Fc@X1Fd@X00e@X80f@XFFg",
      "@X8F\x80\xff@X0F\x80\xff",
      std::string(255, 'a'),
      std::string(251, 'a') + "@X1F",    // the code ends the 255 characters
      std::string(252, 'a') + "@X1Fbb",  // cut inside the code: "@X1"
      std::string(253, 'a') + "@X1Fbb",  // cut after "@X": a code of no digits
      std::string(254, 'a') + "@X1Fbb",  // cut after the "@": text
      std::string(200, 'a') + "@X4E" + std::string(40, '\xdb') + "@X07" + std::string(20, 'z'),
  };
  // Puts each odd byte at each of the first 18 places of a 25-character run, 108 lines in all, so
  // an ASCII run is broken at every offset a block-wise scan could get wrong near its start.
  // Assigning by index also lets the zero byte into the string.
  for (const char other : {'\x00', '\x1f', '\x7f', '\x80', '\xb3', '\xff'}) {
    for (std::size_t at = 0; at < 18; ++at) {
      std::string run = " ~abcdefghijklmnopqrstuvw";
      run[at] = other;
      lines.push_back(run);
    }
  }
  return lines;
}

TEST(TextExport, FastPathMatchesACellByCellWriter) {
  for (const std::string& line : TrickyLines()) {
    for (const ExportStyle style : {ExportStyle::Text, ExportStyle::Ansi}) {
      for (const bool ice : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "line \"" << line << "\" ansi "
                                          << (style == ExportStyle::Ansi) << " ice " << ice);
        EXPECT_EQ(ExportLine(line, style, ice), ReferenceLine(line, style, ice));
        // The appending form has to keep what the buffer already holds; the prefix would be lost
        // if it cleared or overwrote it.
        std::string appended = "before";
        authoring::AppendExportLine(appended, line, style, ice);
        EXPECT_EQ(appended, "before" + ReferenceLine(line, style, ice));
      }
    }
  }
}

// A temporary directory, with files written into it, and the output of an export.
class ExportFiles : public ::testing::Test {
 protected:
  // mkdtemp replaces the X's in the string it is given, so the pattern must be writable, and
  // afterwards it holds the real path. Each test gets a directory of its own.
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kova-export-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Replaces a file of the same name, which the loops over cases rely on. The stream closes on
  // return, so the bytes are in the file before an export opens it.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    return path;
  }

  // Runs `body` with output and error captured in files; gives its result.
  int Run(const std::function<int(int, int)>& body) {
    const std::string outPath = (dir_ / "out").string(), errPath = (dir_ / "err").string();
    // Truncated on every run, so output from an earlier run in the same test cannot remain behind
    // a shorter one.
    const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int result = body(outFd, errFd);
    ::close(outFd);
    ::close(errFd);
    // Both members are overwritten by each run; a test that needs earlier output has to copy it
    // first.
    out = Read(outPath);
    err = Read(errPath);
    return result;
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir_;
  std::string out, err;
};

// Only CR ends a line, and an LF directly after it belongs to the same end. So "a\r\r\n\rb" has
// three ends, at CR, CR LF and CR, and gives a, two blank lines and b. An LF anywhere else is a
// character with a glyph.
TEST_F(ExportFiles, KeepsTheLoadersLineRules) {
  // The longest line that is kept whole; the cases add characters to it to show that the excess
  // goes while the line end or 0x1A behind it still counts.
  const std::string x255(255, 'x');
  // clang-format off
  const struct { const char* name; std::string bytes; std::string text; } cases[] = {
      {"CR ends a line", "a\rb", "a\nb\n"},
      {"CRLF is one line end", "a\r\nb\r\n", "a\nb\n"},
      {"a lone LF is a character", "a\nb", "a◙b\n"},
      {"LF CR", "a\n\rb", "a◙\nb\n"},
      {"blank lines stay", "a\r\r\n\rb", "a\n\n\nb\n"},
      {"0x1A ends the text", std::string("ab\x1A" "cd\r\nef"), "ab\n"},
      {"0x1A after a line end adds no line", std::string("ab\r\n\x1A" "cd"), "ab\n"},
      {"an empty file is one empty line", "", "\n"},
      {"only a line end", "\r\n", "\n"},
      {"255 characters are kept", x255 + "\r\n", x255 + "\n"},
      {"the rest of a longer line is dropped", x255 + "yyy\r\nb", x255 + "\nb\n"},
      {"a long line's end and 0x1A", x255 + "yy\x1Azz", x255 + "\n"},
      {"codes are dropped", "@X1Fwhite on blue@X07\r\n", "white on blue\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("ARTICLE.TXT", c.bytes);
    EXPECT_EQ(Run([&](int o, int e) {
                return authoring::ExportArticles({path}, ExportStyle::Text, o, e);
              }),
              0);
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(err, "");
  }
}

// Neither @X1F on the first line nor @X9F on the third carries over: b and c both come out as 145
// on 16. The third line draws nothing, so it is a bare line end without a reset.
TEST_F(ExportFiles, EachLineStartsInTheDefaultColours) {
  const std::string path = Write("A.TXT", "@X1Fa\r\nb\r\n@X9F\r\nc");
  ASSERT_EQ(
      Run([&](int o, int e) { return authoring::ExportArticles({path}, ExportStyle::Ansi, o, e); }),
      0);
  EXPECT_EQ(out,
            "\x1b[38;5;231;48;5;19ma\x1b[0m\n"
            "\x1b[38;5;145;48;5;16mb\x1b[0m\n"
            "\n"
            "\x1b[38;5;145;48;5;16mc\x1b[0m\n");
}

TEST_F(ExportFiles, AllBytesOfAFileAsOneLine) {
  std::string bytes, expected;
  for (int b = 0; b < 256; ++b) {
    // These two would end the line or the text, and the rest would not be on the one line expected
    // here.
    if (b == 0x0D || b == 0x1A) continue;
    bytes += static_cast<char>(b);
    expected += ScreenGlyph(static_cast<unsigned char>(b));
  }
  const std::string path = Write("ALL.TXT", bytes);  // 254 bytes: one stored line
  ASSERT_EQ(
      Run([&](int o, int e) { return authoring::ExportArticles({path}, ExportStyle::Text, o, e); }),
      0);
  EXPECT_EQ(out, expected + "\n");
  // Pictures of control bytes are encoded in bytes from 0x80 up, so the only byte below 0x20 in
  // the output is the line end.
  for (char c : out) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << int{c};
}

// A failure does not stop the run: b is written after two bad paths, and the result is still 66.
// Messages come in the order of the arguments and name the path as given.
TEST_F(ExportFiles, AFileThatCannotBeReadIsNamedAndTheOthersWritten) {
  const std::string a = Write("A.TXT", "first\r\n"), b = Write("B.TXT", "second\r\n");
  const std::string missing = (dir_ / "MISSING.TXT").string();
  const std::string directory = dir_.string();
  EXPECT_EQ(Run([&](int o, int e) {
              return authoring::ExportArticles({a, missing, directory, b}, ExportStyle::Text, o, e);
            }),
            66);
  EXPECT_EQ(out, "first\nsecond\n");
  EXPECT_EQ(err, "kova: " + missing + ": No such file or directory\nkova: " + directory +
                     ": Is a directory\n");
}

TEST_F(ExportFiles, StandardInputForADashOrNoFile) {
  const std::string path = Write("IN.TXT", "from standard input\r\n");
  for (const std::vector<std::string>& files :
       {std::vector<std::string>{}, std::vector<std::string>{"-"}}) {
    // Keeps the real standard input, which is put back before the results are checked, so that
    // neither a failed check nor a later test meets the replaced one.
    const int saved = ::dup(STDIN_FILENO);
    // Opened again on each pass, since the first export has read the descriptor to its end.
    const int in = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(in, 0);
    ::dup2(in, STDIN_FILENO);
    ::close(in);
    const int result = Run(
        [&](int o, int e) { return authoring::ExportArticles(files, ExportStyle::Text, o, e); });
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, "from standard input\n");
  }
}

// Input far longer than any buffer, through a pipe: the first line must come out while the
// writer still has most of its input to write, so nothing waits for the whole input.
TEST_F(ExportFiles, APipeIsWrittenAsItIsRead) {
  // The first pipe carries the article from the writer thread to the exporter, the second carries
  // the text from the exporter to this thread.
  int in[2], piped[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(piped), 0);
  const std::string line = "a line of the article\r\n";
  // The line is 23 bytes with its CR LF: 52428800 / 23 / 1000 gives 2279 blocks, so 2279000 lines.
  // That is far more than the pipes can hold, which is what makes the writer wait for the reader.
  constexpr std::size_t LinesPerBlock = 1000, Blocks = (50u << 20) / 23 / LinesPerBlock;
  constexpr std::size_t Lines = LinesPerBlock * Blocks;  // about 50 MB
  std::string block;
  for (std::size_t i = 0; i < LinesPerBlock; ++i) block += line;
  // Raised by the writer thread while this thread reads it, hence atomic. A block is counted only
  // once it has been written in full.
  std::atomic<std::size_t> linesWritten{0};
  std::thread writer([&] {
    for (std::size_t i = 0; i < Blocks; ++i) {
      if (!authoring::WriteAll(in[1], block)) break;
      linesWritten += LinesPerBlock;
    }
    ::close(in[1]);
  });
  int result = -1;
  // Runs beside this thread because it blocks whenever the output pipe is full. Closing its end
  // afterwards is what gives the reading loops below their end of file.
  std::thread exporter([&] {
    result = authoring::ExportArticles({"/dev/fd/" + std::to_string(in[0])}, ExportStyle::Text,
                                       piped[1], STDERR_FILENO);
    ::close(piped[1]);
  });
  const std::string first = "a line of the article\n";
  std::string got;
  char chunk[4096];
  // One read may return less than a line, so it repeats until the first line is complete or the
  // pipe ends.
  while (got.size() < first.size()) {
    const ssize_t n = ::read(piped[0], chunk, sizeof chunk);
    if (n <= 0) break;
    got.append(chunk, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got.substr(0, first.size()), first);
  // Checked before the rest is drained: with nobody reading, the full pipes hold the writer back,
  // so the count can reach the total only if the exporter swallowed all of the input first.
  EXPECT_LT(linesWritten.load(), Lines) << "the output came only after all of the input";
  // The first reads may have brought more than one line, so what is already in hand is counted
  // before the rest.
  std::size_t lineEnds = 0;
  for (char c : got) lineEnds += c == '\n';
  // Must come before the joins: both threads could otherwise wait forever on full pipes.
  for (;;) {
    const ssize_t n = ::read(piped[0], chunk, sizeof chunk);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) lineEnds += chunk[i] == '\n';
  }
  // Joining also makes the exporter's plain int result ready to read here, and in[0] has to stay
  // open until then because the exporter reaches it through its /dev/fd path.
  writer.join();
  exporter.join();
  ::close(in[0]);
  ::close(piped[0]);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(lineEnds, Lines);
}

TEST_F(ExportFiles, OutputThatCannotBeWrittenIsAFailure) {
  const std::string path = Write("A.TXT", "text\r\n");
  // A valid descriptor that refuses writing, so the open succeeds and the first write fails. The
  // output file that Run offers is ignored, while errors are still captured.
  const int readOnly = ::open(path.c_str(), O_RDONLY);
  const int result = Run([&](int, int e) {
    return authoring::ExportArticles({path}, ExportStyle::Text, readOnly, e);
  });
  ::close(readOnly);
  EXPECT_EQ(result, 74);
  EXPECT_EQ(err, "kova: standard output: Bad file descriptor\n");
}

// The same lines through a file, many times over, so that lines fall across the points where
// the output is written out: each line as the reader cuts it, then as the reference writes it.
TEST_F(ExportFiles, ArticlesMatchACellByCellWriter) {
  std::string bytes;
  std::vector<std::string> stored;
  for (const std::string& line : TrickyLines()) {
    if (line.find_first_of("\r\x1a") != std::string::npos) continue;  // the line rules'
    // The reader keeps only this much of a line, while the file gets the whole of it; a code cut
    // in two by the limit has to be treated alike on both sides.
    stored.push_back(line.substr(0, platform::MaxTextLength));
    bytes += line + "\r\n";
  }
  // The division rounds down, so the extra copy takes the file past 300 KB.
  const std::size_t copies = (300u << 10) / bytes.size() + 1;  // past the flush mark often
  std::string file;
  for (std::size_t i = 0; i < copies; ++i) file += bytes;
  const std::string path = Write("TRICKY.TXT", file);
  for (const ExportStyle style : {ExportStyle::Text, ExportStyle::Ansi}) {
    for (const bool ice : {false, true}) {
      SCOPED_TRACE(::testing::Message()
                   << "ansi " << (style == ExportStyle::Ansi) << " ice " << ice);
      std::string once;
      // Each line starts afresh in the default colours, so one copy can be rendered once and then
      // repeated.
      for (const std::string& line : stored) once += ReferenceLine(line, style, ice);
      std::string want;
      for (std::size_t i = 0; i < copies; ++i) want += once;
      ASSERT_EQ(
          Run([&](int o, int e) { return authoring::ExportArticles({path}, style, o, e, ice); }),
          0);
      EXPECT_EQ(err, "");
      // Compared as a bool so that a failure prints the offset of the first difference and not two
      // strings of several hundred kilobytes. The four-iterator mismatch also copes with different
      // lengths.
      EXPECT_TRUE(out == want)
          << "the output parts from the reference at byte "
          << std::mismatch(out.begin(), out.end(), want.begin(), want.end()).first - out.begin();
    }
  }
}

// Each cell is a character byte followed by its attribute byte. The attribute runs faster than the
// character: character 0 has attribute 0 at cell 0 and 85 at cell 256, so the same glyph turns up
// in different colours.
std::string TestImage() {
  std::string image(platform::ScreenImageBytes, '\0');
  for (std::size_t cell = 0; cell < 2000; ++cell) {
    image[2 * cell] = static_cast<char>(cell % 256);
    image[2 * cell + 1] = static_cast<char>((cell * 7 / 3) % 256);
  }
  return image;
}

TEST_F(ExportFiles, TitleImageAs25LinesOf80Cells) {
  const std::string image = TestImage();
  const std::string path = Write("TITLE.BIN", image);
  ASSERT_EQ(
      Run([&](int o, int e) { return authoring::ExportTitleImage(path, ExportStyle::Ansi, o, e); }),
      0);
  const Decoded d = DecodeAnsi(out);
  EXPECT_TRUE(d.faults.empty()) << d.faults.front();
  ASSERT_EQ(d.lines.size(), 25u);
  std::string text;
  for (std::size_t row = 0; row < 25; ++row) {
    // Fatal, because the loop below indexes 80 cells of the row.
    ASSERT_EQ(d.lines[row].size(), 80u) << row;
    for (std::size_t col = 0; col < 80; ++col) {
      // Two bytes for each cell, row by row: row 1, column 2 is at (80 + 2) * 2 = 164.
      const std::size_t at = (row * 80 + col) * 2;
      const auto ch = static_cast<unsigned char>(image[at]);
      EXPECT_EQ(d.lines[row][col], ExpectedCell(ch, static_cast<std::uint8_t>(image[at + 1])))
          << row << "," << col;
      text += ScreenGlyph(ch);
    }
    text += "\n";
  }
  ASSERT_EQ(
      Run([&](int o, int e) { return authoring::ExportTitleImage(path, ExportStyle::Text, o, e); }),
      0);
  EXPECT_EQ(out, text);
}

TEST_F(ExportFiles, TitleImageWithIce) {
  const std::string image = TestImage();
  const std::string path = Write("TITLE.BIN", image);
  ASSERT_EQ(Run([&](int o, int e) {
              return authoring::ExportTitleImage(path, ExportStyle::Ansi, o, e, true);
            }),
            0);
  const Decoded d = DecodeAnsi(out);
  EXPECT_TRUE(d.faults.empty()) << d.faults.front();
  ASSERT_EQ(d.lines.size(), 25u);
  // With ice both halves of the attribute are colours from 0 to 15. The plain mapping gives those
  // as foregrounds, so the background half is looked up the same way: 0x9F expects entry(15) on
  // entry(9), and no blink.
  auto entry = [](int colour) {
    return platform::MapAttribute(static_cast<std::uint8_t>(colour),
                                  platform::ColourDepth::TwoFiftySix)
        .foreground;
  };
  // The cell number gives the place: cell 165 is row 2, column 5, counted from 0.
  for (std::size_t cell = 0; cell < 2000; ++cell) {
    const auto ch = static_cast<unsigned char>(image[2 * cell]);
    const auto attr = static_cast<std::uint8_t>(image[2 * cell + 1]);
    ASSERT_EQ(d.lines[cell / 80].size(), 80u);
    EXPECT_EQ(d.lines[cell / 80][cell % 80],
              (Cell{ScreenGlyph(ch), entry(attr & 0x0F), entry(attr >> 4), false}))
        << cell;
  }
}

TEST_F(ExportFiles, TitleImageOfTheWrongSizeOrMissing) {
  std::string whole;
  ASSERT_EQ(Run([&](int o, int e) {
              return authoring::ExportTitleImage(Write("TITLE.BIN", TestImage()), ExportStyle::Text,
                                                 o, e);
            }),
            0);
  // Copied because the next run replaces out; the longer files below must give exactly this text.
  whole = out;
  // clang-format off
  const struct { std::size_t size; int result; const char* note; } cases[] = {
      {0, 65, "not a title image: 0 bytes, not 4000"},
      {3999, 65, "not a title image: 3999 bytes, not 4000"},
      {4000, 0, nullptr},
      // As the reader does, a longer file is shown by its first 4000 bytes.
      {4001, 0, "more than 4000 bytes: only the first 4000 are used"},
      {9000, 0, "more than 4000 bytes: only the first 4000 are used"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // Files over 4000 bytes are padded with 0x1F, which has a visible glyph, so a padding byte
    // that was used would change the output. The size is compared first because the unsigned
    // difference would wrap for the short files.
    const std::string path =
        Write("TITLE.BIN", TestImage().substr(0, c.size) +
                               std::string(c.size > 4000 ? c.size - 4000 : 0, '\x1F'));
    EXPECT_EQ(Run([&](int o, int e) {
                return authoring::ExportTitleImage(path, ExportStyle::Text, o, e);
              }),
              c.result);
    // A note does not mean failure: a file that is too long gives result 0 together with a
    // message.
    EXPECT_EQ(err, c.note ? "kova: " + path + ": " + c.note + "\n" : "");
    // An image that is too short is refused whole, with no partial picture in the output.
    EXPECT_EQ(out, c.result == 0 ? whole : "");
  }
  const std::string missing = (dir_ / "NONE.BIN").string();
  EXPECT_EQ(Run([&](int o, int e) {
              return authoring::ExportTitleImage(missing, ExportStyle::Ansi, o, e);
            }),
            66);
  EXPECT_EQ(err, "kova: " + missing + ": No such file or directory\n");
}

}  // namespace
}  // namespace kova
