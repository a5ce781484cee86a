// Leaving with Escape gives the user's screen back as it was, plus the banner, with the
// terminal in its normal modes and the cursor where it stood.
#include <gtest/gtest.h>

#include "tests/e2e/issue_dir.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_checks.h"

namespace kova::e2e {
namespace {

// The cursor stands after a prompt, not in column 1, so a cursor put back to the start
// of its row shows.
class ShutdownTest : public WaitingProgramTest {
 protected:
  ShutdownTest() : WaitingProgramTest(12, 7) {}
};

TEST_F(ShutdownTest, EscapePutsTheUsersScreenBack) {
  term.Send("\x1b");
  ExitStatus status;
  ASSERT_TRUE(term.WaitExit(status));

  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0);
  EXPECT_TRUE(TerminalPutBack(term));
  EXPECT_EQ(term.CursorRow(), 12) << term.Dump();
  EXPECT_EQ(term.CursorCol(), 7) << term.Dump();
  EXPECT_TRUE(RowIsBanner(term, 11)) << term.Dump();
  // Row 25 included: the welcome bar was painted on the program's own screen.
  EXPECT_TRUE(UserRowsIntact(term, user, {11}));
}

TEST_F(ShutdownTest, CtrlCIsAnOrdinaryKeyInRawMode) {
  // Typed Ctrl-C must not reach the program as an interrupt: that would be Ctrl-Break,
  // which ends it with 255 at the next key read.
  term.Send("\x03");
  term.Send("\x1b");
  ExitStatus status;
  ASSERT_TRUE(term.WaitExit(status));

  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0) << term.Dump();
  EXPECT_TRUE(TerminalPutBack(term));
  EXPECT_TRUE(UserRowsIntact(term, user, {11}));
}

}  // namespace
}  // namespace kova::e2e
