// The screen takes the terminal's height: at 80 x 24, 80 x 25, 80 x 50 and 132 x 43 the page
// fills the rows above the message line, which is the bottom row; the scroll commands, the
// search prompt and its messages, the mouse rows and the menu follow; a change of the
// window's size in the menu, the viewer, the search prompt or the not-found wait lays the
// screen out again at once. Keys typed ahead on a slow line cost one screen, not one each.
#include <algorithm>
#include <ostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/issue_dir.h"
#include "tests/e2e/menu_checks.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_checks.h"
#include "tests/e2e/viewer_checks.h"

namespace kova::e2e {
namespace {

constexpr int ArticleLines = 300;

// The free figure while the article is open: the heap less the copy of the user's screen
// taken at start-up (at the start height) and 256 bytes a line.
std::string FigureWhileOpen(int startRows) {
  const long copy = std::max(startRows, 25) * 160L;
  return std::to_string((4L * 1024 * 1024 - copy - 256L * ArticleLines) / 1024) + "k";
}

// The bottom row as the viewer shows it at `top` on a screen of `rows` rows: the first line
// shown of all the article's lines, which are more than any page here holds.
std::string BarText(int top, int rows, int startRows) {
  std::string bar = "\u2191\u2193\u2192\u2190 PgUp PgDn  Search  Again  Print ";
  const std::string position =
      "   Line " + std::to_string(top + 1) + " of " + std::to_string(ArticleLines);
  bar += std::string(position.size() < 20 ? 20 - position.size() : 0, ' ') + position;
  // The end: the bottom text row, R = rows - 1, shows the last line.
  if (top + rows - 1 == ArticleLines)
    bar += "  * End of file *";
  else if (top == 0)
    bar += "  * Top of file *";
  const std::string figure = FigureWhileOpen(startRows);
  // The arrows take three bytes each but one column.
  const int columns = CodePoints(bar);
  bar += std::string(static_cast<std::size_t>(80 - columns) - figure.size(), ' ') + figure;
  return bar;
}

// Rows 1 to R show lines top + 1 to top + R, blank past the article's end; the bottom row
// the bar; columns past 80 blank.
testing::AssertionResult PageShows(const PtyTerminal& term, const Article& article, int top,
                                   int startRows) {
  const int rows = term.Rows();
  for (int row = 1; row < rows; ++row) {
    const int n = top + row;
    std::string want = n >= 1 && n <= article.count ? article.Line(n) : "";
    want.resize(static_cast<std::size_t>(term.Cols()), ' ');
    if (term.RowText(row) != want)
      return testing::AssertionFailure()
             << "row " << row << " shows \"" << term.RowText(row) << "\", not line " << top + row;
  }
  const std::string bar = term.Text(rows, 1, 80);
  if (bar != BarText(top, rows, startRows))
    return testing::AssertionFailure() << "row " << rows << " shows\n  \"" << bar << "\"\nnot\n  \""
                                       << BarText(top, rows, startRows) << "\"";
  if (term.CellAt(rows, 1).bgIndex != Blue)
    return testing::AssertionFailure() << "the bottom row is not the blue bar";
  if (term.Cols() > 80 && term.Text(rows, 81, term.Cols() - 80) !=
                              std::string(static_cast<std::size_t>(term.Cols() - 80), ' '))
    return testing::AssertionFailure() << "the bottom row is not blank past column 80";
  return testing::AssertionSuccess();
}

struct SizeCase {
  const char* name;
  int cols, rows;
  int endTop = 0;  // TopLine at the end of the 300-line article: 300 less R, the rows - 1
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

const SizeCase Sizes[] = {{"Size80x24", 80, 24, 277},
                          {"Size80x25", 80, 25, 276},
                          {"Size80x50", 80, 50, 251},
                          {"Size132x43", 132, 43, 258}};

class ScreenSizeTest : public testing::TestWithParam<SizeCase> {
 protected:
  ScreenSizeTest() : term(GetParam().cols, GetParam().rows) {}
  void SetUp() override {
    issue.dir.WriteFile(issue.fileName, article.Bytes());
    ASSERT_TRUE(StartAtMenu(term, issue.dir, issue.menu, FreeFigure(Rows(), false)));
    term.Send(KeyEnter);
    ASSERT_TRUE(WaitForPage(0));
  }
  int Rows() const { return GetParam().rows; }
  int Page() const { return Rows() - 1; }
  testing::AssertionResult WaitForPage(int top, int startRows = 0) {
    const int start = startRows != 0 ? startRows : Rows();
    return term.WaitForCheck([&] { return PageShows(term, article, top, start); },
                             "the page of TopLine " + std::to_string(top));
  }
  // The line a row shows, by its number.
  int LineOn(int row) const {
    const std::string text = term.RowText(row);
    return text.rfind("Line ", 0) == 0 ? std::stoi(text.substr(5, 3)) : 0;
  }

  ViewerIssue issue;
  PtyTerminal term;
  const Article article{ArticleLines};
};

TEST_P(ScreenSizeTest, PageDownShowsEveryLineAndStopsAtTheEndBound) {
  std::set<int> seen;
  auto note = [&] {
    for (int row = 1; row <= Page(); ++row) seen.insert(LineOn(row));
  };
  note();
  EXPECT_EQ(LineOn(1), 1) << "the first page starts with line 1";
  int top = 0;
  const int end = GetParam().endTop;
  while (top != end) {
    top = std::min(top + Page(), end);
    term.Send(KeyPageDown);
    ASSERT_TRUE(WaitForPage(top));
    note();
  }
  EXPECT_EQ(LineOn(Page()), ArticleLines) << "the last line on the bottom text row";
  for (int n = 1; n <= ArticleLines; ++n) EXPECT_TRUE(seen.count(n)) << "line " << n << " skipped";
  // The bounds: a line down at the end does nothing, a line up and down again moves one.
  term.Send(KeyDown);
  term.Send(KeyUp);
  ASSERT_TRUE(WaitForPage(end - 1));
  term.Send(KeyDown);
  term.Send(KeyDown);
  ASSERT_TRUE(WaitForPage(end));
  term.Send(KeyHome);
  ASSERT_TRUE(WaitForPage(0));
  term.Send(KeyEnd);
  ASSERT_TRUE(WaitForPage(end));
  term.Send(KeyPageUp);
  ASSERT_TRUE(WaitForPage(end - Page()));
}

TEST_P(ScreenSizeTest, TheSearchPromptAndTheMissStandOnTheBottomRow) {
  term.Send("S");
  ASSERT_TRUE(term.WaitFor([&] { return term.Text(Rows(), 1, 20) == "Text to search for: "; },
                           "the prompt on the bottom row"));
  term.Send("zq");
  ASSERT_TRUE(term.WaitFor(
      [&] {
        return term.Text(Rows(), 21, 2) == "zq" && term.CursorRow() == Rows() &&
               term.CursorCol() == 23;
      },
      "the typed text and the cursor in the field"));
  term.Send(KeyEnter);
  ASSERT_TRUE(term.WaitFor([&] { return term.Text(Rows(), 1, 15) == "<zq> not found!"; },
                           "the miss on the bottom row"));
  term.Send("x");
  ASSERT_TRUE(WaitForPage(0));
  // A hit on the last line comes as high as the end bound lets it: onto the bottom text row.
  term.Send("S" + article.Line(ArticleLines).substr(0, 8) + KeyEnter);
  ASSERT_TRUE(WaitForPage(GetParam().endTop));
  EXPECT_EQ(term.CellAt(Page(), 1).bgIndex, 34) << "the hit line in black on green";
}

TEST_P(ScreenSizeTest, TheMouseScrollsOnRowOneAndRowRAndPagesOnTheBottomRow) {
  term.Send(LeftClick(40, Page()));
  ASSERT_TRUE(WaitForPage(1));
  term.Send(LeftClick(40, 1));
  ASSERT_TRUE(WaitForPage(0));
  term.Send(LeftClick(12, Rows()));  // PgDn
  ASSERT_TRUE(WaitForPage(Page()));
  term.Send(LeftClick(7, Rows()));  // PgUp
  ASSERT_TRUE(WaitForPage(0));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenSizeTest, testing::ValuesIn(Sizes), CaseName());

// ---- the menu over the title image

// A title image whose every cell is the letter of its row, in yellow on blue.
std::string LetterImage() {
  std::string image;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      image += static_cast<char>('A' + row - 1);
      image += '\x1E';
    }
  return image;
}

class MenuSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(MenuSizeTest, TheWindowStandsOverTheImageAboveTheMessageLine) {
  const SizeCase& c = GetParam();
  // A full window of 11 rows asked for on rows 14 to 24.
  MenuLayout layout{10, 14, "Contents", {}};
  for (int n = 1; n <= 10; ++n) layout.titles.push_back("Article " + std::to_string(n));
  IssueDir issue;
  issue.WriteIndex(layout.IndexLines("TITLE.BIN"));
  if (c.rows == 24) layout.top = 13;  // moved up off the message line
  issue.WriteFile("TITLE.BIN", LetterImage());
  PtyTerminal term(c.cols, c.rows);
  ASSERT_TRUE(StartAtMenu(term, issue, layout, FreeFigure(c.rows, true)));
  for (int row = 1; row < c.rows; ++row) {
    const std::string want = row <= 25 ? std::string(1, static_cast<char>('A' + row - 1)) : " ";
    EXPECT_EQ(term.Text(row, 1, 1), want) << "row " << row;
    EXPECT_EQ(term.CellAt(row, 1).bgIndex, row <= 25 ? Blue : Black) << "row " << row;
  }
  EXPECT_EQ(term.Text(c.rows, 1, 24), "Welcome to the menu test");
  EXPECT_TRUE(EndsWith(term, KeyEscape, 0));
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuSizeTest, testing::ValuesIn(Sizes), CaseName());

// ---- terminals smaller than 80 x 12

class SmallTerminalTest : public testing::TestWithParam<SizeCase> {};

TEST_P(SmallTerminalTest, TheNoticeTakesTheTopRowAndTheMessageLineTheBottomRow) {
  const SizeCase& c = GetParam();
  ViewerIssue issue;
  PtyTerminal term(c.cols, c.rows);
  term.Start(issue.dir.Path());
  const std::string notice = std::string(" Please enlarge the window to 80 x 12 ")
                                 .substr(0, static_cast<std::size_t>(c.cols));
  ASSERT_TRUE(term.WaitFor(
      [&] {
        return term.AltScreen() && term.Text(1, 1, static_cast<int>(notice.size())) == notice &&
               term.Text(c.rows, 1, 26) == ViewerWelcome;
      },
      "the notice on the top row and the welcome bar on the bottom row"));
  // The rows between show the screen's rows from the second on: blanks above the menu,
  // which on the 12-row screen a low terminal gets stands on rows 9 to 11.
  for (int row = 2; row < c.rows && row <= 8; ++row)
    EXPECT_EQ(TrimmedRow(term, row), "") << "row " << row;
  if (c.rows == 10) {
    EXPECT_EQ(term.Text(9, 1, 1), "\u2552");
  }
  EXPECT_TRUE(EndsWith(term, KeyEscape, 0));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallTerminalTest,
                         testing::Values(SizeCase{"Size79x30", 79, 30},
                                         SizeCase{"Size80x10", 80, 10},
                                         SizeCase{"Size60x8", 60, 8}),
                         CaseName());

// ---- the command bar clicked where the terminal shows it

// Terminal rows past 255, and a terminal too low for the screen, whose bottom row shows the
// screen's message line: PgDn and PgUp there page the article.
class BarClickTest : public testing::TestWithParam<SizeCase> {};

TEST_P(BarClickTest, PgDnAndPgUpOnTheBottomRowPage) {
  const SizeCase& c = GetParam();
  const int screenRows = std::max(c.rows, 12), page = screenRows - 1;
  const Article article{1000};
  ViewerIssue issue;
  issue.dir.WriteFile(issue.fileName, article.Bytes());
  PtyTerminal term(c.cols, c.rows);
  term.Start(issue.dir.Path());
  ASSERT_TRUE(term.WaitFor([&] { return term.Text(c.rows, 1, 26) == ViewerWelcome; },
                           "the welcome bar on the bottom row"));
  term.Send(KeyEnter);
  // Row 2 is below the notice of a low terminal; it shows line top + 2.
  auto showsTop = [&](int top) {
    return term.WaitFor([&] { return term.RowText(2).rfind(article.Line(top + 2), 0) == 0; },
                        "row 2 showing line " + std::to_string(top + 2));
  };
  ASSERT_TRUE(showsTop(0));
  term.Send(LeftClick(12, c.rows));  // PgDn
  ASSERT_TRUE(showsTop(page));
  // Row 1 scrolls a line up, unless the notice stands there; then PgDn again and PgUp. The
  // end bound, 1000 - R, is never reached: at 300 rows the furthest is 597 of 701.
  const int top = c.rows < 12 ? 2 * page : 2 * page - 1;
  term.Send(LeftClick(40, 1) + LeftClick(12, c.rows));
  ASSERT_TRUE(showsTop(top));
  term.Send(LeftClick(7, c.rows));
  ASSERT_TRUE(showsTop(top - page));
  term.Send(KeyEscape);
  ASSERT_TRUE(
      term.WaitFor([&] { return term.Text(c.rows, 1, 26) == ViewerWelcome; }, "the menu again"));
  EXPECT_TRUE(EndsWith(term, KeyEscape, 0));
}

INSTANTIATE_TEST_SUITE_P(Sizes, BarClickTest,
                         testing::Values(SizeCase{"Size80x256", 80, 256},
                                         SizeCase{"Size80x300", 80, 300},
                                         SizeCase{"Size80x10", 80, 10}),
                         CaseName());

// ---- a change of the window's size in each state

enum class State { Menu, Viewer, Prompt, NotFound };

struct ResizeCase {
  const char* name;
  State state;
  int fromRows, toRows, toCols;
  // Past the menu: the keys that bring the 300-line article to TopLine `top`, the TopLine
  // the new height holds it to, and, in the viewer, the TopLine a Page Down gives then.
  std::string keys{};
  int top = 0, held = 0, next = 0;
};

void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }

class ResizeTest : public testing::TestWithParam<ResizeCase> {
 protected:
  ResizeTest() : term(80, GetParam().fromRows) {}
  int LineOn(int row) const {
    const std::string text = term.RowText(row);
    return text.rfind("Line ", 0) == 0 ? std::stoi(text.substr(5, 3)) : 0;
  }
  testing::AssertionResult WaitForPage(int top) {
    return term.WaitForCheck([&] { return PageShows(term, article, top, GetParam().fromRows); },
                             "the page of TopLine " + std::to_string(top) + " at " +
                                 std::to_string(term.Rows()) + " rows");
  }

  ViewerIssue issue;
  PtyTerminal term;
  const Article article{ArticleLines};
};

TEST_P(ResizeTest, TheLayoutFollowsAtOnce) {
  const ResizeCase& c = GetParam();
  const int to = c.toRows;
  issue.dir.WriteFile(issue.fileName, article.Bytes());
  ASSERT_TRUE(StartAtMenu(term, issue.dir, issue.menu, FreeFigure(c.fromRows, false)));
  if (c.state != State::Menu) {
    term.Send(KeyEnter);
    ASSERT_TRUE(WaitForPage(0));
    term.Send(c.keys);
    ASSERT_TRUE(WaitForPage(c.top));
  }
  if (c.state == State::Prompt) {
    term.Send("Sab");
    ASSERT_TRUE(term.WaitFor(
        [&] { return term.Text(c.fromRows, 1, 22) == "Text to search for: ab"; }, "the prompt"));
  }
  if (c.state == State::NotFound) {
    term.Send("Szq\r");
    ASSERT_TRUE(term.WaitFor([&] { return term.Text(c.fromRows, 1, 15) == "<zq> not found!"; },
                             "the miss"));
  }
  term.Resize(to, c.toCols);
  switch (c.state) {
    case State::Menu:
      ASSERT_TRUE(WaitForWelcomeBar(term, FreeFigure(c.fromRows, false)));
      EXPECT_TRUE(WaitForMenu(term, issue.menu, {}));
      EXPECT_EQ(TrimmedRow(term, to), ToUtf8(U"Welcome to the viewer test") +
                                          std::string(80 - 26 - 5, ' ') +
                                          FreeFigure(c.fromRows, false));
      // The row the message line left is blank.
      if (to > c.fromRows) {
        EXPECT_EQ(TrimmedRow(term, c.fromRows), "");
      }
      term.Send(KeyEnter);
      EXPECT_TRUE(WaitForPage(0));
      break;
    case State::Viewer:
      // The page is laid out for the new height at once, and the next page down moves
      // by the new page from there, never back up.
      ASSERT_TRUE(WaitForPage(c.held));
      term.Send(KeyPageDown);
      EXPECT_TRUE(WaitForPage(c.next));
      break;
    case State::Prompt:
      ASSERT_TRUE(term.WaitFor(
          [&] {
            return term.Text(to, 1, 22) == "Text to search for: ab" && term.CursorRow() == to &&
                   LineOn(1) == c.held + 1 && LineOn(to - 1) == c.held + to - 1;
          },
          "the prompt on the new bottom row over the page"));
      term.Send("c");
      ASSERT_TRUE(term.WaitFor([&] { return term.Text(to, 21, 3) == "abc"; }, "the field goes on"));
      term.Send(KeyEscape);
      EXPECT_TRUE(WaitForPage(c.held));
      break;
    case State::NotFound:
      ASSERT_TRUE(term.WaitFor(
          [&] {
            return term.Text(to, 1, 15) == "<zq> not found!" && LineOn(1) == c.held + 1 &&
                   LineOn(to - 1) == c.held + to - 1;
          },
          "the miss on the new bottom row over the page"));
      term.Send("x");
      EXPECT_TRUE(WaitForPage(c.held));
      break;
  }
}

// One page down from the first page gives R, the old height's rows less one. At the end,
// TopLine is 300 less R; a window grown there keeps the last line on its new row R, with
// no blank rows under it.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    States, ResizeTest,
    testing::Values(
        ResizeCase{"MenuTaller", State::Menu, 25, 40, 80},
        ResizeCase{"MenuLower", State::Menu, 40, 24, 80},
        ResizeCase{"ViewerTaller", State::Viewer, 25, 50, 80, KeyPageDown, 24, 24, 73},
        ResizeCase{"ViewerLowerAndWider", State::Viewer, 43, 24, 132, KeyPageDown, 42, 42, 65},
        ResizeCase{"ViewerTallerAtTheEnd", State::Viewer, 25, 40, 80, KeyEnd, 276, 261, 261},
        ResizeCase{"ViewerLowerAtTheEnd", State::Viewer, 40, 25, 80, KeyEnd, 261, 261, 276},
        ResizeCase{"PromptTaller", State::Prompt, 24, 40, 80, KeyPageDown, 23, 23},
        ResizeCase{"PromptLower", State::Prompt, 50, 25, 80, KeyPageDown, 49, 49},
        ResizeCase{"PromptTallerAtTheEnd", State::Prompt, 25, 50, 80, KeyEnd, 276, 251},
        ResizeCase{"NotFoundTaller", State::NotFound, 25, 43, 80, KeyPageDown, 24, 24},
        ResizeCase{"NotFoundLower", State::NotFound, 50, 24, 80, KeyPageDown, 49, 49},
        ResizeCase{"NotFoundTallerAtTheEnd", State::NotFound, 24, 43, 80, KeyEnd, 277, 258}),
    CaseName());
// clang-format on

// ---- keys typed ahead

// Ten Page Downs typed at once are served in order, and only the screen they lead to is
// drawn: about one page of output, not ten.
TEST(TypedAheadTest, TenPageDownsAtOnceDrawOnePage) {
  ViewerIssue issue;
  const Article article{ArticleLines};
  PtyTerminal term;
  issue.dir.WriteFile(issue.fileName, article.Bytes());
  ASSERT_TRUE(StartAtMenu(term, issue.dir, issue.menu, FreeNoTitle));
  term.Send(KeyEnter);
  ASSERT_TRUE(term.WaitForCheck([&] { return PageShows(term, article, 0, 25); }, "page 1"));
  std::size_t before = term.OutputBytes();
  term.Send(KeyPageDown);
  ASSERT_TRUE(term.WaitForCheck([&] { return PageShows(term, article, 24, 25); }, "page 2"));
  const std::size_t onePage = term.OutputBytes() - before;

  before = term.OutputBytes();
  term.Send(Times(KeyPageDown, 10));
  ASSERT_TRUE(term.WaitForCheck([&] { return PageShows(term, article, 24 + 240, 25); }, "page 12"));
  const std::size_t tenPages = term.OutputBytes() - before;
  EXPECT_LT(tenPages, 2 * onePage) << "one page took " << onePage << " bytes";
}

}  // namespace
}  // namespace kova::e2e
