#include "viewer/page_display.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/unit/viewer_fixture.h"

namespace kova {
namespace {

using viewer::PaintPage;
using viewer::ShowPosition;

class PageDisplay : public testing::StoredArticleTest {
 protected:
  void Numbered(int count) { Lines(NumberedLines(count)); }
  // Every cell starts as a dot in an attribute no paint uses.
  static void Smudge() { platform::FillAt(2000, '.', 1, 1, 0x99); }
  static std::string Padded(std::string text) {
    text.resize(80, ' ');
    return text;
  }
  static std::string Attrs(const std::string& twoDigits, int cells) {
    std::string out;
    for (int i = 0; i < cells; ++i) out += twoDigits;
    return out;
  }
};

TEST_F(PageDisplay, RowRShowsLineTopLinePlusRAndBlanksOutsideTheArticle) {
  Numbered(5);
  Smudge();
  PaintPage(state);
  for (int row = 1; row <= 4; ++row)
    EXPECT_EQ(RowText(row), Padded("line " + std::to_string(row + 1)));
  for (int row = 5; row <= 24; ++row) {
    EXPECT_EQ(RowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(RowAttrs(row), Attrs("07", 80)) << row;
  }
  EXPECT_EQ(RowText(25), std::string(80, '.')) << "the message row is not the page's";

  state.TopLine = 0;
  PaintPage(state);
  EXPECT_EQ(RowText(1), Padded("line 1"));
}

TEST_F(PageDisplay, CodedLinesAreObeyedAndTheirLastColourReachesColumn80) {
  Lines({"", "@X1FHello", "plain", "ab@X4E", std::string(100, 'w'), "abc@X", "x@X1",
         // 60 codes and 15 characters: 255 bytes, with no room left for padding blanks.
         [] {
           std::string s;
           for (int i = 0; i < 60; ++i) s += "@X1E";
           return s + "abcdefghijklmno";
         }()});
  state.TopLine = 0;
  Smudge();
  PaintPage(state);
  EXPECT_EQ(RowText(2), Padded("Hello"));
  EXPECT_EQ(RowAttrs(2), Attrs("1F", 80));
  EXPECT_EQ(RowAttrs(3), Attrs("07", 80));
  EXPECT_EQ(RowText(4), Padded("ab"));
  EXPECT_EQ(RowAttrs(4), Attrs("07", 2) + Attrs("4E", 78));
  EXPECT_EQ(RowText(5), std::string(80, 'w'));
  // An incomplete code takes blanks as its digits; the row is still filled, and a long
  // line does not run on into the next row.
  const struct {
    int row;
    std::string text;
    std::string attrs;
  } ends[] = {
      {6, Padded("abc"), Attrs("07", 3) + Attrs("00", 77)},
      {7, Padded("x"), Attrs("07", 1) + Attrs("00", 79)},
      {8, Padded("abcdefghijklmno"), Attrs("1E", 80)},
  };
  for (const auto& e : ends) {
    EXPECT_EQ(RowText(e.row), e.text) << e.row;
    EXPECT_EQ(RowAttrs(e.row), e.attrs) << e.row;
  }
}

TEST_F(PageDisplay, TheHitLineIsPlainBlackOnGreenWhereverItFalls) {
  Lines({"one", "@X4Ehit @X1Fline", "three", std::string(90, 'h') + "@X1E"});
  state.TopLine = 0;
  for (std::uint16_t hit : std::initializer_list<std::uint16_t>{2, 4}) {
    state.HitLine = hit;
    for (std::int32_t top : {0, 1}) {
      state.TopLine = top;
      PaintPage(state);
      const int row = hit - top;
      EXPECT_EQ(RowText(row), hit == 2 ? Padded("hit line") : std::string(80, 'h'));
      EXPECT_EQ(RowAttrs(row), Attrs("20", 80));
      EXPECT_NE(RowAttrs(row == 1 ? 2 : 1).substr(0, 2), "20");
    }
  }
}

TEST_F(PageDisplay, PositionTextAndMarker) {
  const struct {
    int lines;
    std::int32_t top;
    std::string position;  // columns 38-57
    std::string marker;    // columns 58-74
  } cases[] = {
      {5, 1, "", "  * Top of file *"},
      {24, 1, "", "  * Top of file *"},
      {25, 1, "", "  * Top of file *"},
      {25, 0, "", "  * End of file *"},
      {26, 1, "Line 1 of 1", "  * End of file *"},
      {100, 1, "Line 1 of 75", "  * Top of file *"},
      {100, 75, "Line 75 of 75", "  * End of file *"},
      {100, 40, "Line 40 of 75", ""},
      {100, 0, "Line 0 of 75", ""},
      {10000, 9975, "Line 9975 of 9975", "  * End of file *"},
  };
  for (const auto& c : cases) {
    Numbered(c.lines);
    state.TopLine = c.top;
    ShowPosition(state);
    const std::string row = RowText(25);
    EXPECT_EQ(row.substr(37, 20), std::string(20 - c.position.size(), ' ') + c.position)
        << c.lines << "/" << c.top;
    EXPECT_EQ(row.substr(57, 17), c.marker + std::string(17 - c.marker.size(), ' '))
        << c.lines << "/" << c.top;
    EXPECT_EQ(state.PositionText, c.position.empty() ? "" : "   " + c.position);
  }
}

TEST_F(PageDisplay, TheMessageRowReadsAsTheCommandBar) {
  Numbered(100);
  ShowPosition(state);
  const std::string row = RowText(25);
  EXPECT_EQ(row.substr(0, 37), "\x18\x19\x1A\x1B PgUp PgDn  Search  Again  Print ");
  // Highlighted: the arrows, PgUp, PgDn, the first letters of the three words, the stars.
  const std::string attrs = RowAttrs(25);
  std::string expected;
  for (int col = 1; col <= 74; ++col) {
    const bool high = col <= 4 || (col >= 6 && col <= 9) || (col >= 11 && col <= 14) || col == 17 ||
                      col == 25 || col == 32 || col == 60 || col == 74;
    expected += high ? "1E" : "1F";
  }
  EXPECT_EQ(attrs.substr(0, 148), expected);
  EXPECT_EQ(row.substr(57, 17), "  * Top of file *");
}

}  // namespace
}  // namespace kova
