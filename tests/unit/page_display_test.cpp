#include "viewer/page_display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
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
  for (int row = 1; row <= 5; ++row)
    EXPECT_EQ(RowText(row), Padded("line " + std::to_string(row))) << row;
  for (int row = 6; row <= 24; ++row) {
    EXPECT_EQ(RowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(RowAttrs(row), Attrs("07", 80)) << row;
  }
  EXPECT_EQ(RowText(25), std::string(80, '.')) << "the message row is not the page's";

  // At the end of 30 lines, row 24 shows the last one.
  Numbered(30);
  state.TopLine = 6;
  PaintPage(state);
  EXPECT_EQ(RowText(1), Padded("line 7"));
  EXPECT_EQ(RowText(24), Padded("line 30"));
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

// A page moved a line is shifted on the screen and only its new row painted; any other
// change paints it whole. Either way, after every step the screen is what a whole paint
// leaves: lines with codes, with a band of background at their end, of 255 bytes, the hit
// line, a resize, a message written over the page.
TEST_F(PageDisplay, AfterEveryStepThePageIsWhatAWholePaintLeaves) {
  enum class Step { Down, Up, PageDown, PageUp, Home, End, Hit, Resize, Overwrite };
  struct Move {
    Step step;
    int value = 0;  // the hit line, the screen's new height
  };
  using enum Step;
  // clang-format off
  const struct {
    const char* name;
    std::vector<Move> moves;
  } cases[] = {
      {"lines down and up from the top", {{Down}, {Down}, {Down}, {Up}, {Up}, {Up}, {Up}}},
      {"pages between lines", {{Down}, {PageDown}, {Down}, {Up}, {PageUp}, {Down}}},
      {"at the ends", {{End}, {Up}, {Down}, {Down}, {Home}, {Up}, {Down}}},
      {"a hit, then a new one", {{Hit, 10}, {Down}, {Down}, {Hit, 12}, {Down}, {Up}, {Hit, 0}, {Down}}},
      {"resizes between lines", {{Down}, {Resize, 30}, {Down}, {Resize, 20}, {Up}, {Down}}},
      {"a message over the page", {{Down}, {Overwrite, 3}, {Down}, {Overwrite, 20}, {Up}}},
  };
  // clang-format on
  std::vector<std::string> lines;
  for (int n = 1; n <= 70; ++n) {
    std::string line = "line " + std::to_string(n);
    if (n % 5 == 0) line = "@X1E" + line + " @X4E";  // ends in a band of red
    if (n % 7 == 0) line = "@X2F" + std::string(251, static_cast<char>('a' + n % 26));
    lines.push_back(line);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::SetScreenRows(25);
    Lines(lines);
    Smudge();
    PaintPage(state);
    for (const Move& m : c.moves) {
      const viewer::PageRules rules = viewer::CurrentPageRules();
      const std::int32_t top = state.TopLine;
      const std::size_t shiftsBefore = platform::CurrentConsole().View().shifts.size();
      const std::uint64_t lastShift =
          shiftsBefore == 0 ? 0 : platform::CurrentConsole().View().shifts.back().generation;
      switch (m.step) {
        case Down: state.TopLine = rules.LineDown(top, state.LineCount); break;
        case Up: state.TopLine = rules.LineUp(top, state.LineCount); break;
        case PageDown: state.TopLine = rules.PageDown(top, state.LineCount); break;
        case PageUp: state.TopLine = rules.PageUp(top, state.LineCount); break;
        case Home: state.TopLine = rules.Top(top, state.LineCount); break;
        case End: state.TopLine = rules.Bottom(top, state.LineCount); break;
        case Hit:
          state.HitLine = static_cast<std::uint16_t>(m.value);
          if (m.value != 0) state.TopLine = rules.ForHit(state.HitLine, state.LineCount);
          break;
        case Resize: platform::SetScreenRows(m.value); break;
        case Overwrite: platform::WriteAt("a message", m.value, 30, 0x4F); break;
      }
      viewer::HoldToPage(state);
      PaintPage(state);
      const int rows = viewer::PageRows();
      const platform::Frame after = platform::CurrentConsole().View();
      const bool shifted = !after.shifts.empty() && after.shifts.back().generation != lastShift;
      // Only a line's move with nothing else changed is shifted.
      const bool lineStep = (m.step == Down || m.step == Up) && state.TopLine != top;
      EXPECT_EQ(shifted, lineStep) << "step " << static_cast<int>(m.step);
      std::vector<std::uint8_t> painted(platform::ScreenBytes());
      platform::CopyScreenTo(painted.data());
      // The whole paint, over a smudged page, of the same state.
      viewer::ViewerState& whole = state;
      const viewer::PaintedPage kept = whole.Painted;
      whole.Painted = {};
      Smudge();
      PaintPage(whole);
      for (int row = 1; row <= rows; ++row) {
        const std::size_t at = static_cast<std::size_t>(row - 1) * platform::RowBytes;
        EXPECT_EQ(0,
                  std::memcmp(painted.data() + at, platform::CurrentConsole().Memory().data() + at,
                              platform::RowBytes))
            << "row " << row << " after step " << static_cast<int>(m.step) << " at top "
            << state.TopLine;
      }
      // Back to what the step left, as if the whole paint had not been made.
      platform::CopyToScreen(painted.data());
      state.Painted = kept;
      state.Painted.generation = platform::CurrentConsole().VideoGeneration();
    }
  }
}

// The position text and the marker on a page of R rows, for articles shorter than the
// page, as tall, one and two lines taller and long, at each TopLine they can have at its
// bounds: 0, 1, one before the end and the end.
TEST_F(PageDisplay, PositionTextAndMarkerAtTheBoundsOfEachPageHeight) {
  constexpr const char* Top = "  * Top of file *";
  constexpr const char* End = "  * End of file *";
  // clang-format off
  const struct {
    int rows;  // R
    int lines;
    std::int32_t top;
    std::string position;  // PositionText
    const char* marker;    // columns 58-74
  } cases[] = {
      {11, 10, 0, "", Top},
      {11, 11, 0, "", Top},
      {11, 12, 0, "   Line 1 of 12", Top},
      {11, 12, 1, "   Line 2 of 12", End},
      {11, 13, 0, "   Line 1 of 13", Top},
      {11, 13, 1, "   Line 2 of 13", ""},
      {11, 13, 2, "   Line 3 of 13", End},
      {11, 100, 0, "   Line 1 of 100", Top},
      {11, 100, 1, "   Line 2 of 100", ""},
      {11, 100, 88, "   Line 89 of 100", ""},
      {11, 100, 89, "   Line 90 of 100", End},
      {23, 22, 0, "", Top},
      {23, 23, 0, "", Top},
      {23, 24, 0, "   Line 1 of 24", Top},
      {23, 24, 1, "   Line 2 of 24", End},
      {23, 25, 0, "   Line 1 of 25", Top},
      {23, 25, 1, "   Line 2 of 25", ""},
      {23, 25, 2, "   Line 3 of 25", End},
      {23, 100, 0, "   Line 1 of 100", Top},
      {23, 100, 1, "   Line 2 of 100", ""},
      {23, 100, 76, "   Line 77 of 100", ""},
      {23, 100, 77, "   Line 78 of 100", End},
      {24, 23, 0, "", Top},
      {24, 24, 0, "", Top},
      {24, 25, 0, "   Line 1 of 25", Top},
      {24, 25, 1, "   Line 2 of 25", End},
      {24, 26, 0, "   Line 1 of 26", Top},
      {24, 26, 1, "   Line 2 of 26", ""},
      {24, 26, 2, "   Line 3 of 26", End},
      {24, 100, 0, "   Line 1 of 100", Top},
      {24, 100, 1, "   Line 2 of 100", ""},
      {24, 100, 40, "   Line 41 of 100", ""},
      {24, 100, 75, "   Line 76 of 100", ""},
      {24, 100, 76, "   Line 77 of 100", End},
      {49, 48, 0, "", Top},
      {49, 49, 0, "", Top},
      {49, 50, 0, "   Line 1 of 50", Top},
      {49, 50, 1, "   Line 2 of 50", End},
      {49, 51, 0, "   Line 1 of 51", Top},
      {49, 51, 1, "   Line 2 of 51", ""},
      {49, 51, 2, "   Line 3 of 51", End},
      {49, 100, 0, "   Line 1 of 100", Top},
      {49, 100, 1, "   Line 2 of 100", ""},
      {49, 100, 50, "   Line 51 of 100", ""},
      {49, 100, 51, "   Line 52 of 100", End},
      // A five-digit count takes one of the three leading blanks: the field keeps 20.
      {24, 10000, 0, "   Line 1 of 10000", Top},
      {24, 10000, 9975, "  Line 9976 of 10000", ""},
      {24, 10000, 9976, "  Line 9977 of 10000", End},
      {11, 10000, 9988, "  Line 9989 of 10000", ""},
      {11, 10000, 9989, "  Line 9990 of 10000", End},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "R " << c.rows << ", " << c.lines << " lines, TopLine " << c.top);
    platform::SetScreenRows(c.rows + 1);
    Numbered(c.lines);
    state.TopLine = c.top;
    ShowPosition(state);
    EXPECT_EQ(state.PositionText, c.position);
    const std::string row = RowText(c.rows + 1);
    EXPECT_EQ(row.substr(37, 20), std::string(20 - c.position.size(), ' ') + c.position);
    EXPECT_EQ(row.substr(57, 17),
              std::string(c.marker) + std::string(17 - std::strlen(c.marker), ' '));
    EXPECT_EQ(row.find("Line 0"), std::string::npos) << row;
  }
}

// At End of 10,000 lines on 80 x 25 the field is full, columns 38 to 57: the command bar
// before it and the marker after it keep their columns.
TEST_F(PageDisplay, AFiveDigitCountFillsColumns38To57) {
  Numbered(10000);
  state.TopLine = 9976;
  ShowPosition(state);
  const std::string row = RowText(25);
  EXPECT_EQ(row.substr(0, 74),
            "\x18\x19\x1A\x1B PgUp PgDn  Search  Again  Print "
            "  Line 9977 of 10000"
            "  * End of file *");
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
