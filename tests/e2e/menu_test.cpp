// The article menu on the terminal: its framed window over the title image, the moves of
// its bar by key, type-ahead and mouse, choosing, and leaving.
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/issue_dir.h"
#include "tests/e2e/menu_checks.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_checks.h"

namespace kova::e2e {
namespace {

// Twelve titles: a comma inside one, and two of 60 characters that the window cuts,
// one of them behind a two-digit number.
const std::vector<std::string> Titles = {
    "From the editor",
    "News, events and dates",
    "Ten years of the club: a long look back by its founding crew",
    "Letters",
    "Club meetings",
    "Swap shop",
    "Modem corner",
    "Reviews",
    "Puzzle page",
    "Programming tips for the new compiler, with worked examples.",
    "Members",
    "Next issue",
};

MenuLayout Layout(int left, int top, std::string header, int count) {
  return MenuLayout{left, top, std::move(header),
                    std::vector<std::string>(Titles.begin(), Titles.begin() + count)};
}

std::string Ctrl(char letter) { return std::string(1, static_cast<char>(letter - '@')); }

// A title image whose cells differ from their neighbours in letter and colour, so any
// cell the menu wrongly covers or fails to put back shows.
struct ImageCell {
  char ch;
  int fg, bg;
};
constexpr int ImageAttrs[] = {0x1E, 0x6F, 0x07};
constexpr int ImageFg[] = {Yellow, White, LightGrey};
constexpr int ImageBg[] = {Blue, Brown, Black};

ImageCell ImageAt(int row, int col) {
  const int kind = (row + col) % 3;
  return {static_cast<char>('A' + (row * 7 + col) % 26), ImageFg[kind], ImageBg[kind]};
}

std::string TitleImage() {
  std::string image;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      image += ImageAt(row, col).ch;
      image += static_cast<char>(ImageAttrs[(row + col) % 3]);
    }
  }
  return image;
}

testing::AssertionResult ShowsImageOutside(const PtyTerminal& term, const MenuLayout& layout) {
  // Row 25 is the welcome bar's.
  for (int row = 1; row <= 24; ++row) {
    for (int col = 1; col <= 80; ++col) {
      if (layout.Covers(row, col)) continue;
      const ImageCell want = ImageAt(row, col);
      const Cell cell = term.CellAt(row, col);
      if (cell.ch != static_cast<char32_t>(want.ch) || cell.fgIndex != want.fg ||
          cell.bgIndex != want.bg) {
        return testing::AssertionFailure()
               << "cell (" << row << ", " << col << ") outside the window shows '"
               << term.Text(row, col, 1) << "' " << cell.fgIndex << " on " << cell.bgIndex
               << ", not the image's '" << want.ch << "' " << want.fg << " on " << want.bg;
      }
    }
  }
  return testing::AssertionSuccess();
}

// A short article of two lines for each title, so a choice opens the viewer; its first
// two text rows show them.
std::string ArticleRow(int n, int line) {
  return "Article " + std::to_string(n) + ", line " + std::to_string(line);
}
void WriteArticles(const IssueDir& issue, const MenuLayout& layout) {
  for (int n = 1; n <= layout.Count(); ++n)
    issue.WriteFile("ART" + std::to_string(n) + ".TXT",
                    ArticleRow(n, 1) + "\r\n" + ArticleRow(n, 2) + "\r\n");
}

// Waits for the viewer on article `n`, then leaves it with Escape.
testing::AssertionResult LeaveViewer(PtyTerminal& term, int n) {
  auto r = term.WaitFor(
      [&] {
        return term.Text(25, 6, 9) == "PgUp PgDn" && TrimmedRow(term, 1) == ArticleRow(n, 1) &&
               TrimmedRow(term, 2) == ArticleRow(n, 2);
      },
      "the viewer on article " + std::to_string(n));
  if (!r) return r;
  term.Send(KeyEscape);
  return testing::AssertionSuccess();
}

void Leave(PtyTerminal& term, std::string_view how) { EXPECT_TRUE(EndsWith(term, how, 0)); }

// ---- the window at 10,5 with twelve articles over a title image

TEST(MenuWindowTest, FramedWindowOverTheTitleImage) {
  const MenuLayout layout = Layout(10, 5, "In issue 7", 12);
  IssueDir issue;
  issue.WriteIndex(layout.IndexLines("TITLE.BIN"));
  issue.WriteFile("TITLE.BIN", TitleImage());
  PtyTerminal term;
  ASSERT_TRUE(StartAtMenu(term, issue, layout, FreeWithTitle));

  // The places worked out by hand, so a slip in the layout's own arithmetic shows too.
  struct Glyph {
    int row, col;
    char32_t ch;
  };
  // clang-format off
  const Glyph glyphs[] = {
      {5, 10, U'\u2552'},  {5, 70, U'\u2191'}, {15, 10, U'\u2558'}, {15, 70, U'\u2193'},
      {5, 11, U'\u2550'},  {5, 34, U'\u2550'}, {5, 35, U'I'},       {5, 44, U'7'},
      {5, 45, U'\u2550'},  {5, 69, U'\u2550'}, {15, 11, U'\u2550'}, {15, 69, U'\u2550'},
      {6, 10, U'\u2502'},  {14, 10, U'\u2502'}, {6, 70, U'\u2593'}, {7, 70, U'\u2502'},
      {14, 70, U'\u2502'}, {6, 11, U'1'},      {14, 11, U'9'},
  };
  // clang-format on
  for (const Glyph& g : glyphs) {
    EXPECT_EQ(static_cast<int>(term.CellAt(g.row, g.col).ch), static_cast<int>(g.ch))
        << "at row " << g.row << " col " << g.col;
    const bool border = g.row == 5 || g.row == 15 || g.col == 10 || g.col == 70;
    if (border) {
      EXPECT_TRUE(CellColours(term, g.row, g.col, White, Black));
    }
  }
  EXPECT_EQ(term.Text(5, 35, 10), "In issue 7");
  EXPECT_TRUE(CellColours(term, 6, 11, White, Blue)) << "the bar";
  EXPECT_EQ(term.CellAt(6, 69).bgIndex, Blue) << "the bar spans the interior";
  EXPECT_TRUE(CellColours(term, 7, 11, LightGrey, Black)) << "an item";
  // 3. and the title's first 56 characters; its last four never reach the border.
  EXPECT_EQ(term.Text(8, 11, 60), "3. " + Titles[2].substr(0, 56) + "\u2502");

  EXPECT_TRUE(ShowsImageOutside(term, layout)) << term.Dump();
  EXPECT_NE(term.MouseMode(), 0) << "mouse reports off while the menu is up";
  EXPECT_FALSE(term.CursorVisible());
  if (HasFailure()) ADD_FAILURE() << term.Dump();
  Leave(term, KeyEscape);
}

// ---- windows of other sizes and places

struct ShapeCase {
  const char* name;
  MenuLayout layout;
  bool noArticleLines;  // the index ends after its four setting lines
  int headerCol;        // where the header's first character stands; 0 for none
  int bottomRow;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class MenuShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(MenuShapeTest, WindowFitsItsItemsAndEscapeLeaves) {
  const ShapeCase& c = GetParam();
  std::vector<std::string> lines = c.layout.IndexLines("");
  if (c.noArticleLines) lines.resize(4);
  IssueDir issue;
  issue.WriteIndex(lines);
  PtyTerminal term;
  const UserScreen user = MakeUserScreen(25, 25, 1);
  PaintUserScreen(term, user);
  term.Start(issue.Path());
  ASSERT_TRUE(term.WaitFor([&] { return term.AltScreen(); }, "the text screen"));
  ASSERT_TRUE(WaitForMenu(term, c.layout, {}));

  EXPECT_EQ(c.layout.Bottom(), c.bottomRow);
  EXPECT_EQ(static_cast<int>(term.CellAt(c.bottomRow, c.layout.left).ch), 0x2558);
  if (c.headerCol > 0) {
    const std::string header = c.layout.header.substr(0, 59);
    EXPECT_EQ(term.Text(c.layout.top, c.headerCol, static_cast<int>(header.size())), header);
  } else {
    EXPECT_EQ(term.Text(c.layout.top, c.layout.left + 1, 59), Times("\u2550", 59));
  }
  // The text screen starts blank: nothing stands below or beside the window. Row 24
  // holds the banner, row 25 the welcome bar.
  if (c.bottomRow < 23) {
    EXPECT_EQ(term.RowText(c.bottomRow + 1), std::string(80, ' '));
  }
  if (c.layout.left > 1) {
    const int beside = c.layout.left - 1;
    EXPECT_EQ(term.Text(c.layout.top, 1, beside),
              std::string(static_cast<std::size_t>(beside), ' '));
  }
  if (HasFailure()) ADD_FAILURE() << term.Dump();

  Leave(term, KeyEscape);
  EXPECT_TRUE(RowIsBanner(term, 24));
  EXPECT_TRUE(UserRowsIntact(term, user, {24}));
}

// 74 characters; a comma would end the header's field.
const std::string LongHeader =
    "Contents of the spring issue with all the regular columns and two new ones";

INSTANTIATE_TEST_SUITE_P(
    Sizes, MenuShapeTest,
    testing::Values(
        // Three rows, the one item under the bar, no scroll marks, a plain top border.
        ShapeCase{"OneArticle", Layout(5, 3, "", 1), false, 0, 5},
        // One empty entry: "1. " and blanks.
        ShapeCase{"NoArticleLines", MenuLayout{5, 3, "", {""}}, true, 0, 5},
        // All nine fit: plain corners, no slider.
        ShapeCase{"NineArticles", Layout(1, 1, "Contents", 9), false, 27, 11},
        // One more than fits: the arrows and slider, the right border in column 80 and
        // the bottom border over the welcome bar's row; the header cut to 59.
        ShapeCase{"TenArticlesAtTheEdge", Layout(20, 15, LongHeader, 10), false, 21, 25}),
    CaseName());

// ---- single inputs and short runs of them, each from a freshly opened menu

struct InputCase {
  const char* name;
  int count;
  std::string input;
  MenuState after;
  // Set when `input` chooses an article: the article's number, and what is sent once
  // the viewer has been left with Escape, to a menu that opened afresh.
  int chosen = 0;
  std::string afterViewer = {};
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class MenuInputTest : public testing::TestWithParam<InputCase> {};

// Where an input should change nothing, a later one that moves the bar tells the two
// apart: the state after it differs from the one a wrong move would give.
TEST_P(MenuInputTest, MovesTheBar) {
  const InputCase& c = GetParam();
  const MenuLayout layout = Layout(10, 5, "In issue 7", c.count);
  IssueDir issue;
  issue.WriteIndex(layout.IndexLines(""));
  WriteArticles(issue, layout);
  PtyTerminal term;
  ASSERT_TRUE(StartAtMenu(term, issue, layout, FreeNoTitle));
  term.Send(c.input);
  if (c.chosen != 0) {
    ASSERT_TRUE(LeaveViewer(term, c.chosen));
    ASSERT_TRUE(WaitForMenu(term, layout, {1, 1}));
    term.Send(c.afterViewer);
  }
  EXPECT_TRUE(WaitForMenu(term, layout, c.after));
  Leave(term, KeyEscape);
}

const std::string Down = KeyDown, Up = KeyUp, End = KeyEnd;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Moves, MenuInputTest,
    testing::Values(
        InputCase{"DownNineTimesScrollsByOne", 12, Times(KeyDown, 9), {2, 10}},
        InputCase{"DownOnLastDoesNotWrap", 12, End + Down + Up, {4, 11}},
        InputCase{"UpOnFirstDoesNotWrap", 12, Up + Down, {1, 2}},
        InputCase{"RightAndLeftActAsDownAndUp", 12,
                  std::string(KeyRight) + KeyRight + KeyLeft, {1, 2}},
        InputCase{"CtrlXAndCtrlE", 12, Ctrl('X') + Ctrl('X') + Ctrl('X') + Ctrl('E'), {1, 3}},
        InputCase{"CtrlCPagesDownToTheLastRow", 12, Ctrl('C'), {2, 10}},
        InputCase{"PageDownStopsAtTheLastItem", 12, Ctrl('C') + Ctrl('C'), {4, 12}},
        InputCase{"CtrlRPagesUpToTheFirstRow", 12, Ctrl('C') + Ctrl('C') + Ctrl('R'), {3, 3}},
        InputCase{"PageUpWithItemOneShownGoesToIt", 12,
                  Down + Down + KeyPageUp + Down, {1, 2}},
        InputCase{"PageDownOnLastDoesNothing", 12, End + KeyPageDown + Up, {4, 11}},
        InputCase{"HomeAfterEnd", 12, End + KeyHome + Down, {1, 2}},
        // Home and End as terminals of other types send them (a TERM that does not quite
        // match, e.g. inside a multiplexer), and the arrows in normal cursor mode.
        InputCase{"EndAsOtherTerminalsSendIt", 12, "\x1b[4~", {4, 12}},
        InputCase{"HomeAsOtherTerminalsSendIt", 12, End + "\x1b[1~" + Down, {1, 2}},
        InputCase{"ArrowsInNormalCursorMode", 12, "\x1b[B\x1b[B\x1b[A", {1, 2}},
        InputCase{"CtrlQCGoesToLast", 12, Ctrl('Q') + "C", {4, 12}},
        InputCase{"CtrlQCtrlRGoesToFirst", 12, End + Ctrl('Q') + Ctrl('R') + Down, {1, 2}},
        InputCase{"CtrlQLowerRGoesToFirst", 12, End + Ctrl('Q') + "r" + Down, {1, 2}},
        InputCase{"F1DoesNothing", 12, KeyF1 + Down, {1, 2}},
        // Type-ahead: digits find items by number, from the highlighted item on.
        InputCase{"TypingTwelve", 12, "12", {4, 12, "12"}},
        InputCase{"MissStartsTheTypedTextAfresh", 12, "2x1", {2, 10, "1"}},
        InputCase{"KeyEmptiesTheTypedText", 12, "3" + Down, {1, 4}},
        // A choice opens the viewer; after it the menu opens afresh.
        InputCase{"EnterReopensOnItemOne", 12, Down + Down + KeyEnter, {1, 2}, 3, Down},
        // The mouse.
        InputCase{"ClickOnTheSliderColumn", 12, LeftClick(70, 10), {1, 7}},
        InputCase{"ClickOutsideTheWindowDoesNothing", 12, LeftClick(5, 8) + Down, {1, 2}},
        InputCase{"MiddleClickDoesNothing", 12, MiddleClick(20, 9) + Down, {1, 2}},
        // Both clicks reach the program in one read, as a quick double click does over a
        // slow link or while the program is busy.
        InputCase{"DoubleClickChooses", 12, LeftClick(30, 8) + LeftClick(30, 8), {1, 2}, 3, Down},
        InputCase{"ClickOnTheHighlightedItemChooses", 12, Down + Down + LeftClick(30, 8),
                  {1, 2}, 3, Down},
        // All items fit: the moves wrap at the ends.
        InputCase{"FitUpOnFirstWraps", 5, Up, {1, 5}},
        InputCase{"FitDownOnLastWraps", 5, End + Down + Down, {1, 2}},
        InputCase{"FitPageUpOnFirstWraps", 5, KeyPageUp, {1, 5}},
        InputCase{"FitPageDownOnLastWraps", 5, End + KeyPageDown + Down, {1, 2}},
        InputCase{"OneItemStaysHighlighted", 1,
                  Up + Down + KeyPageUp + KeyPageDown + "1", {1, 1, "1"}}),
    CaseName());
// clang-format on

// ---- one whole run: keys, type-ahead, clicks, a choice, and the right button to leave

TEST(MenuRunTest, KeysThenMouseThenRightButtonLeaves) {
  const MenuLayout layout = Layout(10, 5, "In issue 7", 12);
  IssueDir issue;
  issue.WriteIndex(layout.IndexLines(""));
  WriteArticles(issue, layout);
  PtyTerminal term;
  const UserScreen user = MakeUserScreen(25, 20, 3);
  PaintUserScreen(term, user);
  ASSERT_TRUE(StartAtMenu(term, issue, layout, FreeNoTitle));
  EXPECT_NE(term.MouseMode(), 0) << "mouse reports off while the menu is up";

  // Item rows are 6 to 14; the arrows stand in column 70 on rows 5 and 15.
  struct Step {
    const char* what;
    std::string input;
    MenuState after;
    int chosen = 0;  // the article the input opens in the viewer, left with Escape
  };
  // clang-format off
  const Step steps[] = {
      {"Down", KeyDown, {1, 2}},
      {"Down", KeyDown, {1, 3}},
      {"Down", KeyDown, {1, 4}},
      {"Page Down", KeyPageDown, {4, 12}},
      {"Home", KeyHome, {1, 1}},
      {"1", "1", {1, 1, "1"}},
      {"1 again: item 11, shown in the last row", "1", {3, 11, "11"}},
      {"click on row 8", LeftClick(20, 8), {3, 5}},
      {"click on row 12", LeftClick(45, 12), {3, 9}},
      {"click in the interior's last column, then on the down arrow",
       LeftClick(69, 7) + LeftClick(70, 15), {3, 10}},
      {"down arrow", LeftClick(70, 15), {3, 11}},
      {"down arrow, scrolling", LeftClick(70, 15), {4, 12}},
      {"up arrow", LeftClick(70, 5), {4, 11}},
      {"click on row 7, in the interior's first column", LeftClick(11, 7), {4, 5}},
      {"a second click there chooses item 5; the menu opens afresh", LeftClick(11, 7), {1, 1}, 5},
      {"Down after the choice", KeyDown, {1, 2}},
  };
  // clang-format on
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    term.Send(step.input);
    if (step.chosen != 0) {
      ASSERT_TRUE(LeaveViewer(term, step.chosen));
    }
    ASSERT_TRUE(WaitForMenu(term, layout, step.after));
  }

  ASSERT_TRUE(EndsWith(term, RightClick(40, 10), 0));
  EXPECT_TRUE(RowIsBanner(term, 19)) << term.Dump();
  EXPECT_TRUE(UserRowsIntact(term, user, {19}));
  EXPECT_EQ(term.CursorRow(), 20);
  EXPECT_EQ(term.CursorCol(), 3);
}

}  // namespace
}  // namespace kova::e2e
