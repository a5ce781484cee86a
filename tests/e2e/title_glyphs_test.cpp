// A title image holding every byte 0-255 is drawn glyph for glyph in its colours: no byte
// reaches the terminal as a control, so every cell stays in its place.
#include <array>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "tests/e2e/issue_dir.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_checks.h"

namespace kova::e2e {
namespace {

// The glyphs of code page 437, written out here on their own: the control pictures, the
// house, and a spread of accented letters, box drawing, blocks and symbols.
// clang-format off
constexpr std::pair<int, char32_t> Glyphs[] = {
    {0x00, U' '},    {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x03, U'\u2665'}, {0x04, U'\u2666'},
    {0x05, U'\u2663'}, {0x06, U'\u2660'}, {0x07, U'\u2022'}, {0x08, U'\u25D8'}, {0x09, U'\u25CB'},
    {0x0A, U'\u25D9'}, {0x0B, U'\u2642'}, {0x0C, U'\u2640'}, {0x0D, U'\u266A'}, {0x0E, U'\u266B'},
    {0x0F, U'\u263C'}, {0x10, U'\u25BA'}, {0x11, U'\u25C4'}, {0x12, U'\u2195'}, {0x13, U'\u203C'},
    {0x14, U'\u00B6'}, {0x15, U'\u00A7'}, {0x16, U'\u25AC'}, {0x17, U'\u21A8'}, {0x18, U'\u2191'},
    {0x19, U'\u2193'}, {0x1A, U'\u2192'}, {0x1B, U'\u2190'}, {0x1C, U'\u221F'}, {0x1D, U'\u2194'},
    {0x1E, U'\u25B2'}, {0x1F, U'\u25BC'}, {0x20, U' '},    {0x41, U'A'},    {0x7E, U'~'},
    {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x81, U'\u00FC'}, {0x82, U'\u00E9'}, {0x8E, U'\u00C4'},
    {0x9B, U'\u00A2'}, {0x9C, U'\u00A3'}, {0x9E, U'\u20A7'}, {0x9F, U'\u0192'}, {0xA4, U'\u00F1'},
    {0xA8, U'\u00BF'}, {0xA9, U'\u2310'}, {0xAB, U'\u00BD'}, {0xAE, U'\u00AB'}, {0xB0, U'\u2591'},
    {0xB1, U'\u2592'}, {0xB2, U'\u2593'}, {0xB3, U'\u2502'}, {0xB4, U'\u2524'}, {0xBA, U'\u2551'},
    {0xBB, U'\u2557'}, {0xBF, U'\u2510'}, {0xC0, U'\u2514'}, {0xC4, U'\u2500'}, {0xC5, U'\u253C'},
    {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xCE, U'\u256C'}, {0xD9, U'\u2518'}, {0xDA, U'\u250C'},
    {0xDB, U'\u2588'}, {0xDC, U'\u2584'}, {0xDD, U'\u258C'}, {0xDE, U'\u2590'}, {0xDF, U'\u2580'},
    {0xE0, U'\u03B1'}, {0xE3, U'\u03C0'}, {0xE4, U'\u03A3'}, {0xEA, U'\u03A9'}, {0xEC, U'\u221E'},
    {0xF0, U'\u2261'}, {0xF1, U'\u00B1'}, {0xF2, U'\u2265'}, {0xF3, U'\u2264'}, {0xF6, U'\u00F7'},
    {0xF7, U'\u2248'}, {0xF8, U'\u00B0'}, {0xFB, U'\u221A'}, {0xFD, U'\u00B2'}, {0xFE, U'\u25A0'},
};
// clang-format on

// The 256-colour cube entry nearest each PC colour: per channel 0x00 -> 0, 0x55 -> 95,
// 0xAA -> 175, 0xFF -> 255.
constexpr std::array<int, 16> Palette = {16, 19, 34, 37, 124, 127, 130, 145,
                                         59, 63, 83, 87, 203, 207, 227, 231};

// Attributes the cells take in turn: every foreground and background, and blink.
constexpr std::array<int, 18> Attrs = {0x07, 0x1F, 0x1E, 0x70, 0x2A, 0x3B, 0x4C, 0x5D, 0x06,
                                       0x08, 0x19, 0x9F, 0xF0, 0x42, 0x64, 0x35, 0x71, 0x63};

// Rows below the 256 glyphs: text with control bytes between the letters, which a
// terminal would act on if they reached it raw.
struct ControlRow {
  int row;
  std::string bytes;
  std::u32string shown;
};
const ControlRow ControlRows[] = {
    {6, "ab\x1b[2J\x1b[Hcd", U"ab\u2190[2J\u2190[Hcd"},
    {7, "ef\r\ngh\x08\x08ij\tk", U"ef\u266A\u25D9gh\u25D8\u25D8ij\u25CBk"},
    {8, "lm\x07\x0en\x1aop\x7fq", U"lm\u2022\u266Bn\u2192op\u2302q"},
    {9, std::string("r\0s\x1b]0;t\x07u", 10), U"r s\u2190]0;t\u2022u"},
};

std::string BuildImage() {
  std::string image(4000, '\0');
  auto put = [&image](int cell, int ch, int attr) {
    image[static_cast<std::size_t>(cell * 2)] = static_cast<char>(ch);
    image[static_cast<std::size_t>(cell * 2 + 1)] = static_cast<char>(attr);
  };
  for (int cell = 0; cell < 2000; ++cell) put(cell, '.', 0x07);
  for (int b = 0; b < 256; ++b) put(b, b, Attrs[static_cast<std::size_t>(b) % Attrs.size()]);
  for (const ControlRow& r : ControlRows) {
    for (std::size_t i = 0; i < r.bytes.size(); ++i)
      put((r.row - 1) * 80 + static_cast<int>(i), static_cast<unsigned char>(r.bytes[i]), 0x1F);
  }
  return image;
}

// Byte b of the image sits at cell b: rows 1 to 3 whole, row 4 up to column 16.
int RowOf(int b) { return b / 80 + 1; }
int ColOf(int b) { return b % 80 + 1; }

class TitleGlyphsTest : public testing::Test {
 protected:
  void SetUp() override {
    issue.WriteIndex(SimpleIndex("TITLE.BIN"));
    issue.WriteFile("TITLE.BIN", BuildImage());
    term.Start(issue.Path());
    ASSERT_TRUE(WaitForWelcomeBar(term, FreeWithTitle));
  }

  IssueDir issue;
  PtyTerminal term;
};

TEST_F(TitleGlyphsTest, EveryByteIsItsGlyph) {
  for (const auto& [b, glyph] : Glyphs) {
    const Cell cell = term.CellAt(RowOf(b), ColOf(b));
    EXPECT_EQ(static_cast<int>(cell.ch), static_cast<int>(glyph))
        << "byte 0x" << std::hex << b << " at row " << std::dec << RowOf(b) << " col " << ColOf(b);
  }
  for (int b = 0x21; b < 0x7F; ++b)
    EXPECT_EQ(static_cast<int>(term.CellAt(RowOf(b), ColOf(b)).ch), b) << "byte " << b;
  // Every byte takes exactly one column, and only 0x00, the blank and 0xFF look empty.
  for (int b = 0; b < 256; ++b) {
    const Cell cell = term.CellAt(RowOf(b), ColOf(b));
    EXPECT_EQ(cell.width, 1) << "byte " << b;
    if (b != 0x00 && b != 0x20 && b != 0xFF) {
      EXPECT_NE(cell.ch, U' ') << "byte " << b;
    }
  }
  if (HasFailure()) ADD_FAILURE() << term.Dump();
}

TEST_F(TitleGlyphsTest, CellsAfterControlBytesStayInPlace) {
  // The rest of row 4 and the untouched row 5 keep the image's dots.
  EXPECT_EQ(term.Text(4, 17, 64), std::string(64, '.')) << term.Dump();
  EXPECT_EQ(term.RowText(5), std::string(80, '.')) << term.Dump();
  for (const ControlRow& r : ControlRows) {
    SCOPED_TRACE("row " + std::to_string(r.row));
    for (std::size_t i = 0; i < r.shown.size(); ++i) {
      EXPECT_EQ(static_cast<int>(term.CellAt(r.row, static_cast<int>(i) + 1).ch),
                static_cast<int>(r.shown[i]))
          << "col " << i + 1;
    }
    const int rest = 80 - static_cast<int>(r.shown.size());
    EXPECT_EQ(term.Text(r.row, 81 - rest, rest), std::string(static_cast<std::size_t>(rest), '.'));
    // Blue from the first cell to the last: no colour reset slipped in.
    EXPECT_TRUE(CellColours(term, r.row, 1, White, Blue));
    EXPECT_TRUE(CellColours(term, r.row, static_cast<int>(r.shown.size()), White, Blue));
  }
  EXPECT_TRUE(term.AltScreen()) << "a control byte left the alternate screen";
  if (HasFailure()) ADD_FAILURE() << term.Dump();
}

TEST_F(TitleGlyphsTest, EachCellHasItsAttributesColours) {
  for (int b = 0; b < 256; ++b) {
    const int attr = Attrs[static_cast<std::size_t>(b) % Attrs.size()];
    const Cell cell = term.CellAt(RowOf(b), ColOf(b));
    SCOPED_TRACE("byte " + std::to_string(b) + ", attribute " + std::to_string(attr));
    EXPECT_EQ(cell.bgIndex, Palette[static_cast<std::size_t>((attr >> 4) & 7)]);
    // A blank shows no foreground.
    if (b != 0x00 && b != 0x20 && b != 0xFF) {
      EXPECT_EQ(cell.fgIndex, Palette[static_cast<std::size_t>(attr & 15)]);
    }
    EXPECT_EQ(cell.blink, (attr & 0x80) != 0);
    EXPECT_FALSE(cell.reverse);
  }
  if (HasFailure()) ADD_FAILURE() << term.Dump();
}

}  // namespace
}  // namespace kova::e2e
