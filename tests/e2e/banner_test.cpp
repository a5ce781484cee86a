// The start-up banner lands on the user's screen, on the row above the cursor, and stays
// there after the program ends; no other row of the user's screen changes.
#include <ostream>

#include <gtest/gtest.h>

#include "tests/e2e/issue_dir.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_checks.h"

namespace kova::e2e {
namespace {

struct BannerCase {
  const char* name;
  int rows;       // terminal height
  int cursorRow;  // where the user's cursor stands at start
  int bannerRow;  // physical row of the banner
};

// Test names and messages show the case's name, not its bytes.
void PrintTo(const BannerCase& c, std::ostream* os) { *os << c.name; }

class BannerRowTest : public testing::TestWithParam<BannerCase> {};

TEST_P(BannerRowTest, CoversTheRowAboveTheCursorAndNothingElse) {
  const BannerCase& c = GetParam();
  IssueDir issue;
  issue.WriteIndex(SimpleIndex());
  PtyTerminal term(80, c.rows);
  const UserScreen user = MakeUserScreen(c.rows, c.cursorRow, 1);
  PaintUserScreen(term, user);

  term.Start(issue.Path());
  ASSERT_TRUE(WaitForWelcomeBar(term, FreeFigure(c.rows, false)));
  term.Send("\x1b");
  ExitStatus status;
  ASSERT_TRUE(term.WaitExit(status));

  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0);
  EXPECT_TRUE(RowIsBanner(term, c.bannerRow)) << term.Dump();
  EXPECT_TRUE(UserRowsIntact(term, user, {c.bannerRow}));
}

INSTANTIATE_TEST_SUITE_P(CursorRows, BannerRowTest,
                         testing::Values(BannerCase{"Row1", 25, 1, 1},  // no row above: row 1
                                         BannerCase{"Row2", 25, 2, 1},
                                         BannerCase{"Row10", 25, 10, 9},
                                         BannerCase{"BottomRow", 25, 25, 24},
                                         // A taller terminal: the text screen is placed so the
                                         // cursor's row falls inside it.
                                         BannerCase{"Row40Of40", 40, 40, 39},
                                         BannerCase{"Row30Of40", 40, 30, 29},
                                         BannerCase{"Row10Of40", 40, 10, 9}),
                         CaseName());

// A window resized while the text screen is up may move the user's lines (a terminal that
// keeps the bottom row in place, or pulls in its history): the cursor then comes back
// where the terminal's own restore puts it, not at the row it had at the start.
TEST(BannerAfterResizeTest, TheEndLeavesTheCursorToTheTerminal) {
  IssueDir issue;
  issue.WriteIndex(SimpleIndex());
  PtyTerminal term(80, 25);
  PaintUserScreen(term, MakeUserScreen(25, 25, 1));
  term.Start(issue.Path());
  ASSERT_TRUE(WaitForWelcomeBar(term, FreeFigure(25, false)));
  term.Resize(40, 80);
  // The copy of the user's screen was taken at 25 rows: the figure stays.
  ASSERT_TRUE(WaitForWelcomeBar(term, FreeFigure(25, false)));
  const std::size_t from = term.OutputBytes();
  term.Send("\x1b");
  ExitStatus status;
  ASSERT_TRUE(term.WaitExit(status));
  EXPECT_EQ(status.code, 0);
  const std::string& sent = term.Transcript();
  const std::size_t left = sent.find("\x1b[?1049l", from);
  ASSERT_NE(left, std::string::npos) << "the alternate screen was not left";
  EXPECT_EQ(sent.find("\x1b[25;1H", left), std::string::npos)
      << "the cursor was put back on the row it had before the resize";
}

}  // namespace
}  // namespace kova::e2e
