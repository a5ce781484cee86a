// The start-up banner lands on the user's screen, on the row above the cursor, and stays
// there after the program ends; no other row of the user's screen changes.
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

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
  int cursorCol;
  int bannerRow;  // physical row of the banner
  // Where the cursor is left at the end: where it was, or below the banner when that
  // stands on the cursor's own row.
  int endRow, endCol;
};

// Test names and messages show the case's name, not its bytes.
void PrintTo(const BannerCase& c, std::ostream* os) { *os << c.name; }

class BannerRowTest : public testing::TestWithParam<BannerCase> {};

TEST_P(BannerRowTest, CoversTheRowAboveTheCursorAndNothingElse) {
  const BannerCase& c = GetParam();
  IssueDir issue;
  issue.WriteIndex(SimpleIndex());
  PtyTerminal term(80, c.rows);
  const UserScreen user = MakeUserScreen(c.rows, c.cursorRow, c.cursorCol);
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
  EXPECT_EQ(term.CursorRow(), c.endRow) << term.Dump();
  EXPECT_EQ(term.CursorCol(), c.endCol) << term.Dump();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    CursorRows, BannerRowTest,
    testing::Values(
        // No row above: the banner takes the cursor's row and the cursor goes below it.
        BannerCase{"Row1", 25, 1, 1, 1, 2, 1},
        BannerCase{"Row1AfterAPrompt", 25, 1, 12, 1, 2, 1},
        BannerCase{"Row2", 25, 2, 1, 1, 2, 1},
        BannerCase{"Row10", 25, 10, 1, 9, 10, 1},
        BannerCase{"Row10AfterAPrompt", 25, 10, 12, 9, 10, 12},
        BannerCase{"BottomRow", 25, 25, 1, 24, 25, 1},
        // A taller terminal: the text screen is placed so the cursor's row falls inside it.
        BannerCase{"Row40Of40", 40, 40, 1, 39, 40, 1},
        BannerCase{"Row30Of40", 40, 30, 1, 29, 30, 1},
        BannerCase{"Row10Of40", 40, 10, 1, 9, 10, 1},
        BannerCase{"Row1Of40", 40, 1, 1, 1, 2, 1}),
    CaseName());
// clang-format on

// How a run started on the top row ends, and the console text it leaves.
enum class Ending { Escape, MissingIndex, ShortTitleImage, Terminate };

struct TopRowCase {
  const char* name;
  Ending ending;
  int code;
  std::vector<std::string> console;  // the lines under the banner, from their start
};
void PrintTo(const TopRowCase& c, std::ostream* os) { *os << c.name; }

class TopRowStartTest : public testing::TestWithParam<TopRowCase> {};

// Started on the top row of a cleared screen (a new window, or after "clear"): the banner
// stands there, and whatever comes after the program, its own last words or the shell's
// prompt, comes below it.
TEST_P(TopRowStartTest, NothingIsWrittenOverTheBanner) {
  const TopRowCase& c = GetParam();
  IssueDir issue;
  if (c.ending == Ending::ShortTitleImage) {
    issue.WriteIndex(SimpleIndex("TITLE.BIN"));
    issue.WriteFile("TITLE.BIN", std::string(3999, '\x1F'));
  } else if (c.ending != Ending::MissingIndex) {
    issue.WriteIndex(SimpleIndex());
  }
  PtyTerminal term;
  term.Start(issue.Path());
  if (c.ending == Ending::Escape || c.ending == Ending::Terminate) {
    ASSERT_TRUE(WaitForWelcomeBar(term, FreeNoTitle));
    if (c.ending == Ending::Escape) term.Send("\x1b");
    if (c.ending == Ending::Terminate) term.Signal(SIGTERM);
  }
  ExitStatus status;
  ASSERT_TRUE(term.WaitExit(status));

  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, c.code);
  EXPECT_TRUE(TerminalPutBack(term));
  EXPECT_TRUE(RowIsBanner(term, 1)) << term.Dump();
  std::string wrongRows;
  for (int r = 2; r <= term.Rows(); ++r) {
    const std::size_t line = static_cast<std::size_t>(r - 2);
    const std::string shown = TrimmedRow(term, r);
    const bool right =
        line < c.console.size() ? shown.rfind(c.console[line], 0) == 0 : shown.empty();
    if (!right) wrongRows += " " + std::to_string(r);
  }
  EXPECT_EQ(wrongRows, "") << term.Dump();
  EXPECT_EQ(term.CursorRow(), 2 + static_cast<int>(c.console.size())) << term.Dump();
  EXPECT_EQ(term.CursorCol(), 1) << term.Dump();
}

const std::vector<std::string> MissingIndexLines = {
    "The required data file, KOVA.DAT, could not be found.",
    "Make sure that it was included in the distribution archive,",
    "and that it is in the same directory as this EXE."};

INSTANTIATE_TEST_SUITE_P(
    Endings, TopRowStartTest,
    testing::Values(TopRowCase{"Escape", Ending::Escape, 0, {}},
                    TopRowCase{"MissingIndex", Ending::MissingIndex, 5, MissingIndexLines},
                    TopRowCase{
                        "RuntimeError", Ending::ShortTitleImage, 100, {"Runtime error 100 at "}},
                    TopRowCase{"Terminated", Ending::Terminate, 128 + SIGTERM, {}}),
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
