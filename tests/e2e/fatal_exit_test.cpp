// Ends before the menu: a missing index (exit 5 and its three lines) and a short title
// image (exit 100 and the run-time error report). The terminal is put back first, so the
// text lands on the user's screen at the cursor.
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/issue_dir.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_checks.h"

namespace kova::e2e {
namespace {

// The cursor at the start of the line after the typed command, as a shell leaves it.
constexpr int UserCursorRow = 10;

struct Ended {
  ExitStatus status;
  UserScreen user = MakeUserScreen(25, UserCursorRow, 1);
};

testing::AssertionResult RunToTheEnd(const IssueDir& issue, PtyTerminal& term, Ended& ended) {
  PaintUserScreen(term, ended.user);
  term.Start(issue.Path());
  return term.WaitExit(ended.status);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(FatalExitTest, MissingIndexWritesThreeLinesAndExits5) {
  IssueDir issue;  // no KOVA.DAT
  PtyTerminal term;
  Ended ended;
  ASSERT_TRUE(RunToTheEnd(issue, term, ended));

  EXPECT_TRUE(ended.status.exited);
  EXPECT_EQ(ended.status.code, 5);
  EXPECT_TRUE(TerminalPutBack(term));
  const char* lines[] = {"The required data file, KOVA.DAT, could not be found.",
                         "Make sure that it was included in the distribution archive,",
                         "and that it is in the same directory as this EXE."};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(StartsWith(term.RowText(UserCursorRow + i), lines[i]))
        << "row " << UserCursorRow + i << "\n"
        << term.Dump();
  }
  // Each line ended by a line break: the cursor at the start of the next row.
  EXPECT_EQ(term.CursorRow(), UserCursorRow + 3) << term.Dump();
  EXPECT_EQ(term.CursorCol(), 1) << term.Dump();
  EXPECT_TRUE(RowIsBanner(term, UserCursorRow - 1)) << term.Dump();
  EXPECT_TRUE(UserRowsIntact(term, ended.user, {9, 10, 11, 12}));
}

class ShortTitleImageTest : public testing::TestWithParam<int> {};

TEST_P(ShortTitleImageTest, EndsWithRuntimeError100) {
  IssueDir issue;
  issue.WriteIndex(SimpleIndex("TITLE.BIN"));
  issue.WriteFile("TITLE.BIN", std::string(static_cast<std::size_t>(GetParam()), '\x1F'));
  PtyTerminal term;
  Ended ended;
  ASSERT_TRUE(RunToTheEnd(issue, term, ended));

  EXPECT_TRUE(ended.status.exited);
  EXPECT_EQ(ended.status.code, 100);
  EXPECT_TRUE(TerminalPutBack(term));
  const std::string report = TrimmedRow(term, UserCursorRow);
  EXPECT_TRUE(StartsWith(report, "Runtime error 100 at ")) << term.Dump();
  EXPECT_EQ(report.back(), '.') << term.Dump();
  EXPECT_GT(report.size(), std::string("Runtime error 100 at .").size()) << "no place given";
  EXPECT_TRUE(RowIsBanner(term, UserCursorRow - 1)) << term.Dump();
  EXPECT_TRUE(UserRowsIntact(term, ended.user, {9, 10}));
}

// One byte short of a screen image, and an empty file.
INSTANTIATE_TEST_SUITE_P(Sizes, ShortTitleImageTest, testing::Values(3999, 0));

}  // namespace
}  // namespace kova::e2e
