// The article viewer on the terminal: the first page and the command bar, colour codes,
// scrolling by key and by mouse, going back to the menu, a missing article, and the
// largest article.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/issue_dir.h"
#include "tests/e2e/menu_checks.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_checks.h"
#include "tests/e2e/viewer_checks.h"

namespace kova::e2e {
namespace {

const std::string Down = KeyDown, Up = KeyUp, PgDn = KeyPageDown, PgUp = KeyPageUp, Home = KeyHome,
                  End = KeyEnd;

void LeaveFromMenu(PtyTerminal& term) { EXPECT_TRUE(EndsWith(term, KeyEscape, 0)); }

// ---- the first page of a 100-line article and its command bar

class ViewerOpenTest : public ViewerTest {};

TEST_F(ViewerOpenTest, FirstPageShowsLineOneOnRowOneAndTheCommandBar) {
  // Worked out by hand, so a slip in the checks' own model shows too.
  EXPECT_EQ(term.RowText(1).substr(0, 9), "Line 001 ");
  EXPECT_EQ(term.RowText(24).substr(0, 9), "Line 024 ");
  EXPECT_EQ(term.Text(25, 1, 4), "\u2191\u2193\u2192\u2190");
  EXPECT_EQ(term.Text(25, 5, 33), " PgUp PgDn  Search  Again  Print ");
  EXPECT_EQ(term.Text(25, 38, 20), "       Line 1 of 100");
  EXPECT_EQ(term.Text(25, 58, 17), "  * Top of file *");
  // 4 MiB less the 4000-byte screen copy and 100 lines of 256 bytes: 4164704 bytes.
  EXPECT_EQ(term.Text(25, 75, 6), " 4067k");
  struct Colour {
    int from, to, fg;
  };
  const Colour colours[] = {{1, 4, Yellow},   {6, 9, Yellow},   {11, 14, Yellow}, {17, 17, Yellow},
                            {18, 22, White},  {25, 25, Yellow}, {26, 29, White},  {32, 32, Yellow},
                            {33, 36, White},  {46, 57, White},  {60, 60, Yellow}, {62, 72, White},
                            {74, 74, Yellow}, {76, 80, White}};
  for (const Colour& c : colours) {
    for (int col = c.from; col <= c.to; ++col) {
      if (term.CellAt(25, col).ch == U' ') continue;
      EXPECT_TRUE(CellColours(term, 25, col, c.fg, Blue));
    }
  }
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(term.CellAt(25, col).bgIndex, Blue) << col;
  EXPECT_NE(term.MouseMode(), 0) << "mouse reports off in the viewer";
  EXPECT_FALSE(term.CursorVisible());
  if (HasFailure()) ADD_FAILURE() << term.Dump();

  // At the far end the last line on row 24, and the end marker in the same columns.
  term.Send(End);
  ASSERT_TRUE(WaitForPage(term, article, 76));
  EXPECT_EQ(term.RowText(1).substr(0, 9), "Line 077 ");
  EXPECT_EQ(term.RowText(24).substr(0, 9), "Line 100 ");
  EXPECT_EQ(term.Text(25, 38, 37), "      Line 77 of 100  * End of file *");
  EXPECT_TRUE(CellColours(term, 25, 60, Yellow, Blue));
  EXPECT_TRUE(CellColours(term, 25, 74, Yellow, Blue));
}

// An article no longer than the page shows whole, with no position text.
class ViewerShortArticleTest : public ViewerTest {
 protected:
  ViewerShortArticleTest() : ViewerFixture(24) {}
};

TEST_F(ViewerShortArticleTest, TwentyFourLinesShowWholeAtTheTopOfFile) {
  EXPECT_EQ(term.RowText(1).substr(0, 9), "Line 001 ");
  EXPECT_EQ(term.RowText(24).substr(0, 9), "Line 024 ");
  EXPECT_EQ(term.Text(25, 38, 37), std::string(20, ' ') + "  * Top of file *");
  // End and Up move nothing, and the marker stays the top's: there is no page past this one.
  term.Send(End + Up);
  ASSERT_TRUE(WaitForPage(term, article, 0));
  EXPECT_EQ(term.Text(25, 38, 37), std::string(20, ' ') + "  * Top of file *");
}

// ---- colour codes on the page

struct Run {
  std::string text;
  int fg, bg;
};

struct CodedLine {
  const char* what;
  int n;  // its line number in the article
  std::string text;
  std::vector<Run> runs;  // from column 1
  int fillBg;             // the blanks after the runs, to column 80
};

testing::AssertionResult RowShowsRuns(const PtyTerminal& term, int row, const CodedLine& c) {
  int col = 1;
  for (const Run& run : c.runs) {
    for (const char ch : run.text) {
      const Cell cell = term.CellAt(row, col);
      if (cell.ch != static_cast<char32_t>(ch) || cell.bgIndex != run.bg ||
          (ch != ' ' && cell.fgIndex != run.fg)) {
        return testing::AssertionFailure()
               << c.what << ": row " << row << " col " << col << " shows '"
               << term.Text(row, col, 1) << "' " << cell.fgIndex << " on " << cell.bgIndex
               << ", not '" << ch << "' " << run.fg << " on " << run.bg << "\n  row: \""
               << term.RowText(row) << "\"";
      }
      ++col;
    }
  }
  for (; col <= 80; ++col) {
    const Cell cell = term.CellAt(row, col);
    if (cell.ch != U' ' || cell.bgIndex != c.fillBg) {
      return testing::AssertionFailure()
             << c.what << ": row " << row << " col " << col << " shows '" << term.Text(row, col, 1)
             << "' on " << cell.bgIndex << ", not a blank on " << c.fillBg << "\n  row: \""
             << term.RowText(row) << "\"";
    }
  }
  return testing::AssertionSuccess();
}

std::string Letters(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += static_cast<char>('a' + i % 26);
  return out;
}

// Every text row at `topLine`: the coded lines by their runs, the others as plain lines.
void ExpectPage(const PtyTerminal& term, const std::vector<CodedLine>& coded, const Article& plain,
                int topLine) {
  for (int row = 1; row <= 24; ++row) {
    const int n = topLine + row;
    const CodedLine* line = nullptr;
    for (const CodedLine& c : coded)
      if (c.n == n) line = &c;
    if (line) {
      EXPECT_TRUE(RowShowsRuns(term, row, *line));
    } else {
      EXPECT_TRUE(RowsShow(term, plain, topLine, row, row));
    }
  }
}

TEST(ViewerColourTest, CodesSetTheColoursOfTheRestOfTheLine) {
  const std::string longLine = "Line 020 " + Letters(91);  // 100 visible characters
  // 61 codes and "tail": with its blanks the text would pass 255 characters.
  std::string manyCodes;
  for (int i = 0; i < 61; ++i) manyCodes += "@X1F";
  manyCodes += "@X1Etail";
  // Lines 3 and 5 end early; after one line down each lands on the row where a band
  // reached column 80 before, so a cell left unwritten would keep the band's colour.
  // clang-format off
  const std::vector<CodedLine> coded = {
      {"a code at the start", 2, "@X1FHello", {{"Hello", White, Blue}}, Blue},
      {"an incomplete code at the end still fills the row", 3, "@X1Fab@X1",
       {{"ab", White, Blue}}, Black},
      {"the last code's background reaches column 80", 4, "Line 004 @X6Fbrown",
       {{"Line 004 ", LightGrey, Black}, {"brown", White, Brown}}, Brown},
      {"a line too long for its blanks still fills the row", 5, manyCodes,
       {{"tail", Yellow, Blue}}, Blue},
      {"a band ended by a code back to grey", 6, "Line 006 @X1Eband@X07 grey",
       {{"Line 006 ", LightGrey, Black}, {"band", Yellow, Blue}, {" grey", LightGrey, Black}},
       Black},
      {"a lower-case x is no code", 7, "Line 007 @x1Fplain",
       {{"Line 007 @x1Fplain", LightGrey, Black}}, Black},
      {"letters for digits: black on black", 8, "Line 008 @XZZhidden",
       {{"Line 008 ", LightGrey, Black}, {"hidden", Black, Black}}, Black},
      {"a digit and a blank: black on black", 9, "Line 009 @X7 abc",
       {{"Line 009 ", LightGrey, Black}, {"abc", Black, Black}}, Black},
      {"a dollar and one digit", 10, "Line 010 @X$Fwhite",
       {{"Line 010 ", LightGrey, Black}, {"white", White, Black}}, Black},
      {"an @ without X is shown", 11, "Line 011 50@ off@",
       {{"Line 011 50@ off@", LightGrey, Black}}, Black},
      {"a line of 100 characters shows its first 80", 20, longLine,
       {{longLine.substr(0, 80), LightGrey, Black}}, Black},
  };
  // clang-format on
  const Article plain{30};
  std::string bytes;
  for (int n = 1; n <= plain.count; ++n) {
    std::string line = plain.Line(n);
    for (const CodedLine& c : coded)
      if (c.n == n) line = c.text;
    bytes += line + "\r\n";
  }

  ViewerIssue issue;
  issue.dir.WriteFile(issue.fileName, bytes);
  PtyTerminal term;
  ASSERT_TRUE(StartAtMenu(term, issue));
  term.Send(KeyEnter);
  ASSERT_TRUE(WaitForBar(term, 0, 30));
  ExpectPage(term, coded, plain, 0);
  if (HasFailure()) ADD_FAILURE() << term.Dump();

  term.Send(KeyDown);
  ASSERT_TRUE(WaitForBar(term, 1, 30));
  ExpectPage(term, coded, plain, 1);
  if (HasFailure()) ADD_FAILURE() << term.Dump();
}

// ---- scrolling by key: each case opens its article afresh

struct Step {
  const char* what;
  std::string input;
  int topLine;
};

struct ScrollCase {
  const char* name;
  int lines;
  std::vector<Step> steps;
};

void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class ViewerScrollTest : public ViewerCaseTest<ScrollCase> {
 protected:
  ViewerScrollTest() : ViewerFixture(GetParam().lines) {}
};

// A step that should change nothing is told apart by the steps after it; the last page
// is checked once more after Escape, when the menu has opened over it.
TEST_P(ViewerScrollTest, KeysMoveTopLine) {
  const ScrollCase& c = GetParam();
  int topLine = 0;
  for (const Step& step : c.steps) {
    SCOPED_TRACE(step.what);
    term.Send(step.input);
    ASSERT_TRUE(WaitForPage(term, article, step.topLine));
    topLine = step.topLine;
  }

  term.Send(KeyEscape);
  ASSERT_TRUE(WaitForMenu(term, issue.menu, {}));
  EXPECT_TRUE(RowsShow(term, article, topLine, 1, issue.menu.top - 1)) << term.Dump();
  EXPECT_TRUE(RowsShow(term, article, topLine, issue.menu.Bottom() + 1, 24)) << term.Dump();
  LeaveFromMenu(term);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ViewerKeys, ViewerScrollTest,
    testing::Values(
        ScrollCase{"HundredLinesPageDownThenUp",
                   100,
                   {{"PgDn", PgDn, 24},
                    {"PgDn", PgDn, 48},
                    {"PgDn", PgDn, 72},
                    {"PgDn stops with line 100 on row 24", PgDn, 76},
                    {"PgDn at the end stays", PgDn, 76},
                    {"PgUp", PgUp, 52},
                    {"PgUp", PgUp, 28},
                    {"PgUp", PgUp, 4},
                    {"PgUp stops with line 1 on row 1", PgUp, 0},
                    {"PgUp at the top stays", PgUp, 0},
                    {"Down after it", Down, 1}}},
        ScrollCase{"HundredLinesLinesHomeAndEnd",
                   100,
                   {{"Down", Down, 1},
                    {"Down", Down, 2},
                    {"Up", Up, 1},
                    {"Up", Up, 0},
                    {"Up at the top stays", Up, 0},
                    {"End", End, 76},
                    {"Down at the end stays", Down, 76},
                    {"Up from the end", Up, 75},
                    {"Home", Home, 0},
                    {"PgDn then Down to 25", PgDn + Down, 25},
                    {"PgUp from 25", PgUp, 1},
                    {"Down to 24", Times(Down, 23), 24},
                    {"PgUp from 24", PgUp, 0},
                    {"Enter, a letter and F1 only repaint", std::string(KeyEnter) + "x" + KeyF1, 0},
                    {"Down after them", Down, 1}}},
        // The pagers' keys: Space and f a page down, b up, j and k a line, g and < the top,
        // G and > the end.
        ScrollCase{"PagerKeys",
                   100,
                   {{"Space", " ", 24},
                    {"f", "f", 48},
                    {"b", "b", 24},
                    {"j", "j", 25},
                    {"k", "k", 24},
                    {"G", "G", 76},
                    {"g", "g", 0},
                    {">", ">", 76},
                    {"k from the end", "k", 75},
                    {"<", "<", 0},
                    {"b at the top stays", "b", 0},
                    {"J, K, F and B are not the pagers' keys", "JKFB", 0},
                    {"j after them", "j", 1}}},
        // The wheel as an SGR mouse report: three lines a notch.
        ScrollCase{"Wheel",
                   100,
                   {{"a notch down", "\x1b[<65;10;10M", 3},
                    {"two more", "\x1b[<65;10;10M\x1b[<65;10;10M", 9},
                    {"a notch up", "\x1b[<64;10;10M", 6},
                    {"past the top it stays", "\x1b[<64;1;1M\x1b[<64;1;1M\x1b[<64;1;1M", 0}}},
        ScrollCase{"TwentyFourLinesNeverMove",
                   24,
                   {{"Down", Down, 0},
                    {"End", End, 0},
                    {"PgDn", PgDn, 0},
                    {"Up", Up, 0},
                    {"PgUp", PgUp, 0},
                    {"Home", Home, 0}}},
        ScrollCase{"TwentyFiveLinesEndShowsLineTwentyFiveOnRow24",
                   25,
                   {{"Down moves once", Down, 1},
                    {"Down at the end stays", Down, 1},
                    {"Up", Up, 0},
                    {"Up at the top stays", Up, 0},
                    {"End shows lines 2 to 25", End, 1},
                    {"Home", Home, 0},
                    {"PgDn", PgDn, 1},
                    {"PgUp", PgUp, 0},
                    {"End again", End, 1}}},
        ScrollCase{"TwentySixLinesEndShowsLineTwentySixOnRow24",
                   26,
                   {{"Down", Down, 1},
                    {"Down", Down, 2},
                    {"Down at the end stays", Down, 2},
                    {"Up", Up, 1},
                    {"Home", Home, 0},
                    {"End shows lines 3 to 26", End, 2},
                    {"PgUp", PgUp, 0},
                    {"PgDn", PgDn, 2}}},
        ScrollCase{"TwentySevenLinesMoveThreeLines",
                   27,
                   {{"Down", Down, 1},
                    {"Down", Down, 2},
                    {"Down", Down, 3},
                    {"Down at the end stays", Down, 3},
                    {"Up", Up, 2},
                    {"Home", Home, 0},
                    {"End", End, 3},
                    {"PgUp", PgUp, 0},
                    {"PgDn", PgDn, 3}}}),
    CaseName());
// clang-format on

// / searches as S does and n again as A does; q leaves as Escape does.
TEST_F(ViewerTest, SlashNAndQ) {
  term.Send("/Line 05\r");
  ASSERT_TRUE(
      term.WaitFor([&] { return ShownTopLine(term) == 49; }, "the hit on line 50 at the top"));
  term.Send("n");
  ASSERT_TRUE(term.WaitFor([&] { return ShownTopLine(term) == 50; }, "the next hit, line 51"));
  term.Send("q");
  ASSERT_TRUE(WaitForMenu(term, issue.menu, {}));
  LeaveFromMenu(term);
}

// ---- mouse clicks on a 100-line article

struct ClickCase {
  const char* name;
  std::string before;  // keys that bring the page to `beforeTop`
  int beforeTop;
  std::string input;
  int after;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class ViewerClickTest : public ViewerCaseTest<ClickCase> {};

// A click that should do nothing is followed by a key, and the page after that key
// differs from the one a wrong click would give.
TEST_P(ViewerClickTest, MovesTopLine) {
  const ClickCase& c = GetParam();
  if (!c.before.empty()) {
    term.Send(c.before);
    ASSERT_TRUE(WaitForPage(term, article, c.beforeTop));
  }
  term.Send(c.input);
  EXPECT_TRUE(WaitForPage(term, article, c.after));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ViewerClicks, ViewerClickTest,
    testing::Values(
        ClickCase{"Row24ScrollsDownOne", "", 0, LeftClick(40, 24), 1},
        ClickCase{"Row24FirstColumn", "", 0, LeftClick(1, 24), 1},
        ClickCase{"Row1ScrollsUpOne", PgDn, 24, LeftClick(40, 1), 23},
        ClickCase{"Row1LastColumn", PgDn, 24, LeftClick(80, 1), 23},
        ClickCase{"Row1AtTheTopStays", "", 0, LeftClick(40, 1) + Down, 1},
        ClickCase{"Row24AtTheEndStays", End, 76, LeftClick(40, 24) + Up, 75},
        ClickCase{"PgDnFirstColumn", "", 0, LeftClick(11, 25), 24},
        ClickCase{"PgDnLastColumn", "", 0, LeftClick(14, 25), 24},
        ClickCase{"PgDnTwice", "", 0, LeftClick(12, 25) + LeftClick(13, 25), 48},
        ClickCase{"PgUpFirstColumn", PgDn + PgDn, 48, LeftClick(6, 25), 24},
        ClickCase{"PgUpLastColumn", PgDn + PgDn, 48, LeftClick(9, 25), 24},
        ClickCase{"Column5DoesNothing", PgDn, 24, LeftClick(5, 25) + Down, 25},
        ClickCase{"Column10DoesNothing", PgDn, 24, LeftClick(10, 25) + Down, 25},
        ClickCase{"Column15DoesNothing", PgDn, 24, LeftClick(15, 25) + Down, 25},
        ClickCase{"Column16DoesNothing", PgDn, 24, LeftClick(16, 25) + Down, 25},
        ClickCase{"Row2DoesNothing", PgDn, 24, LeftClick(40, 2) + Down, 25},
        ClickCase{"Row23DoesNothing", PgDn, 24, LeftClick(40, 23) + Down, 25},
        ClickCase{"RightClickOnRow24DoesNothing", PgDn, 24, RightClick(40, 24) + Up, 23}),
    CaseName());
// clang-format on

// ---- a held button scrolls on until it is released

struct HoldCase {
  const char* name;
  std::string before;
  int beforeTop;
  int row;
  int direction;  // +1 down, -1 up
  int farEnd;     // where the scroll would stop if the release went unseen
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class ViewerHoldTest : public ViewerCaseTest<HoldCase> {};

TEST_P(ViewerHoldTest, ScrollsWhileHeldAndStopsOnRelease) {
  const HoldCase& c = GetParam();
  if (!c.before.empty()) {
    term.Send(c.before);
    ASSERT_TRUE(WaitForPage(term, article, c.beforeTop));
  }

  // The release goes out as soon as the screen shows four lines moved, well before the
  // far end; a click alone moves one.
  term.Send(LeftPress(40, c.row));
  bool released = false;
  int atRelease = 0;
  ASSERT_TRUE(term.WaitFor(
      [&] {
        const int shown = ShownTopLine(term);
        if (!released && shown >= 0 && (shown - c.beforeTop) * c.direction >= 4) {
          term.Send(LeftRelease(40, c.row));
          released = true;
          atRelease = shown;
        }
        return released;
      },
      "four lines scrolled while the button is held"));

  const int stopped = ShownTopLine(term);
  EXPECT_GE((stopped - c.beforeTop) * c.direction, 4);
  EXPECT_NE(stopped, c.farEnd) << "the scroll went on after the release\n" << term.Dump();
  // Each step pauses 10 ms before it looks at the button, so the release is seen within
  // a step or two of the screen that prompted it; ten steps is slack for a busy machine.
  EXPECT_LE((stopped - atRelease) * c.direction, 10)
      << "the scroll went on for a while after the release";
  ASSERT_TRUE(WaitForPage(term, article, stopped));
  // A key moves one line from there: the repeat has ended.
  term.Send(c.direction > 0 ? Down : Up);
  EXPECT_TRUE(WaitForPage(term, article, stopped + c.direction));
}

INSTANTIATE_TEST_SUITE_P(ViewerHolds, ViewerHoldTest,
                         testing::Values(HoldCase{"Row24Down", "", 0, 24, +1, 76},
                                         HoldCase{"Row1Up", End, 76, 1, -1, 0}),
                         CaseName());

// ---- Escape goes back to the menu

TEST(ViewerEscapeTest, ReturnsToTheMenuWithTheLinesReleased) {
  const Article article{100};
  ViewerIssue issue;
  issue.dir.WriteFile(issue.fileName, article.Bytes());
  PtyTerminal term;
  ASSERT_TRUE(StartAtMenu(term, issue));
  const std::string welcomeBar = term.RowText(25);
  EXPECT_EQ(welcomeBar.substr(0, 26), ViewerWelcome);
  EXPECT_EQ(welcomeBar.substr(75), FreeNoTitle);

  term.Send(std::string(KeyEnter));
  ASSERT_TRUE(WaitForPage(term, article, 0));
  term.Send(PgDn);
  ASSERT_TRUE(WaitForPage(term, article, 24));

  term.Send(KeyEscape);
  ASSERT_TRUE(WaitForMenu(term, issue.menu, {}));
  ASSERT_TRUE(WaitForWelcomeBar(term, FreeNoTitle));
  EXPECT_EQ(term.RowText(25), welcomeBar) << "the welcome bar and its figure";
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(term.CellAt(25, col).bgIndex, Blue) << col;
  // The menu opens over the last page.
  EXPECT_TRUE(RowsShow(term, article, 24, 1, issue.menu.top - 1)) << term.Dump();
  EXPECT_TRUE(RowsShow(term, article, 24, issue.menu.Bottom() + 1, 24)) << term.Dump();

  // The article opens afresh: TopLine 0 and the same figure as the first time.
  term.Send(std::string(KeyEnter));
  ASSERT_TRUE(WaitForPage(term, article, 0));
  term.Send(KeyEscape);
  ASSERT_TRUE(WaitForMenu(term, issue.menu, {}));
  EXPECT_EQ(term.RowText(25), welcomeBar);
  LeaveFromMenu(term);
}

// ---- an article file that is not there

struct MissingCase {
  const char* name;
  std::string fileName;                 // as the index lists it
  std::string shownBefore, shownAfter;  // the first line around the control byte
  int glyphsBetween;                    // what stands for it: one glyph, or none
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class ViewerMissingFileTest : public testing::TestWithParam<MissingCase> {};

// The terminal is put back before the three lines are written, so they land on the
// user's screen at the cursor.
TEST_P(ViewerMissingFileTest, WritesThreeLinesAndExits5) {
  const MissingCase& c = GetParam();
  constexpr int UserCursorRow = 10;
  const UserScreen user = MakeUserScreen(25, UserCursorRow, 1);
  ViewerIssue issue(c.fileName);
  PtyTerminal term;
  PaintUserScreen(term, user);
  ASSERT_TRUE(StartAtMenu(term, issue));
  ASSERT_TRUE(EndsWith(term, KeyEnter, 5));
  // The cursor's row was empty, so the first line stands alone there.
  const std::string first = TrimmedRow(term, UserCursorRow);
  const std::size_t before = c.shownBefore.size(), after = c.shownAfter.size();
  ASSERT_GE(first.size(), before + after) << term.Dump();
  EXPECT_EQ(first.substr(0, before), c.shownBefore) << term.Dump();
  EXPECT_EQ(first.substr(first.size() - after), c.shownAfter) << term.Dump();
  EXPECT_EQ(CodePoints(first.substr(before, first.size() - before - after)), c.glyphsBetween)
      << "\"" << first << "\"";
  // The lines are written over the user's rows, whose ends stay.
  const std::string second = "Please make sure it resides in the same directory as this";
  EXPECT_EQ(term.RowText(UserCursorRow + 1).substr(0, second.size()), second) << term.Dump();
  EXPECT_EQ(term.RowText(UserCursorRow + 2).substr(0, 9), "EXE file.") << term.Dump();
  EXPECT_EQ(term.CursorRow(), UserCursorRow + 3) << term.Dump();
  EXPECT_EQ(term.CursorCol(), 1) << term.Dump();
  // Nothing else of the user's screen is touched: no control byte of the name acted.
  EXPECT_TRUE(RowIsBanner(term, UserCursorRow - 1)) << term.Dump();
  EXPECT_TRUE(UserRowsIntact(term, user, {9, 10, 11, 12}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ViewerNames, ViewerMissingFileTest,
    testing::Values(
        MissingCase{"PlainName", "GONE.TXT", "I cannot find the file: GONE.TXT", "", 0},
        // Sent raw, the escape byte would clear the user's screen.
        MissingCase{"NameWithAnEscapeByte", "A\x1b[2J.TXT", "I cannot find the file: A",
                    "[2J.TXT", 1}),
    CaseName());
// clang-format on

// ---- the largest article

class ViewerLargeArticleTest : public ViewerCaseTest<int> {
 protected:
  ViewerLargeArticleTest() : ViewerFixture(GetParam()) {}
};

// 10,000 lines load whole; lines after them are left out. A five-digit count leaves the
// position text two leading blanks in its 20 columns.
TEST_P(ViewerLargeArticleTest, EndShowsTheLastPage) {
  EXPECT_EQ(term.Text(25, 38, 20), "     Line 1 of 10000");
  term.Send(End);
  ASSERT_TRUE(WaitForPage(term, article, 9976));
  EXPECT_EQ(term.Text(25, 38, 37), "  Line 9977 of 10000  * End of file *");
  EXPECT_EQ(term.RowText(1).substr(0, 11), "Line 09977 ");
  EXPECT_EQ(term.RowText(24).substr(0, 11), "Line 10000 ");
  term.Send(Up);
  ASSERT_TRUE(WaitForPage(term, article, 9975));
  EXPECT_EQ(term.Text(25, 38, 37), "  Line 9976 of 10000" + std::string(17, ' '));
  // 4 MiB less the screen copy and 10,000 lines of 256 bytes: 1630304 bytes.
  EXPECT_EQ(term.Text(25, 75, 6), " 1592k");
}

INSTANTIATE_TEST_SUITE_P(ViewerSizes, ViewerLargeArticleTest, testing::Values(10000));

// Past 10,000 lines the rest is left out, and the reader is told so until the first command.
TEST(ViewerCutArticleTest, SaysWhatWasLeftOutThenShowsTheLastPage) {
  const Article article{10003};
  ViewerIssue issue;
  PtyTerminal term;
  issue.dir.WriteFile(issue.fileName, article.Bytes());
  ASSERT_TRUE(StartAtMenu(term, issue));
  term.Send(KeyEnter);
  ASSERT_TRUE(
      term.WaitFor([&] { return term.Text(25, 1, 37) == "Only the first 10000 lines are shown."; },
                   "the notice of the lines left out"));
  EXPECT_TRUE(RowsShow(term, article, 0)) << term.Dump();
  term.Send(End);
  ASSERT_TRUE(WaitForPage(term, article, 9976));
  EXPECT_EQ(term.Text(25, 38, 20), "  Line 9977 of 10000");
  EXPECT_EQ(term.RowText(24).substr(0, 11), "Line 10000 ");
}

}  // namespace
}  // namespace kova::e2e
