// Signals while the program waits: the terminal is put back before the process ends, and
// the end is an exit with a code, never a death by the signal.
#include <signal.h>

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/issue_dir.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_checks.h"

namespace kova::e2e {
namespace {

// After a prompt, so a cursor put back to the start of its row shows.
constexpr int UserCursorRow = 10;
constexpr int UserCursorCol = 7;

class SignalTest : public WaitingProgramTest {
 protected:
  SignalTest() : WaitingProgramTest(UserCursorRow, UserCursorCol) {}

  ExitStatus EndWith(int sig) {
    term.Signal(sig);
    ExitStatus status;
    EXPECT_TRUE(term.WaitExit(status));
    return status;
  }
};

struct EndSignal {
  const char* name;
  int sig;
};

// Test names and messages show the case's name, not its bytes.
void PrintTo(const EndSignal& c, std::ostream* os) { *os << c.name; }

class EndSignalTest : public SignalTest, public testing::WithParamInterface<EndSignal> {};

TEST_P(EndSignalTest, PutsTheTerminalBackAndExits128PlusSignal) {
  const ExitStatus status = EndWith(GetParam().sig);

  EXPECT_TRUE(status.exited) << "died of signal " << status.signal;
  EXPECT_EQ(status.code, 128 + GetParam().sig);
  EXPECT_TRUE(TerminalPutBack(term));
  EXPECT_EQ(term.CursorRow(), UserCursorRow) << term.Dump();
  EXPECT_EQ(term.CursorCol(), UserCursorCol) << term.Dump();
  EXPECT_TRUE(RowIsBanner(term, UserCursorRow - 1)) << term.Dump();
  EXPECT_TRUE(UserRowsIntact(term, user, {UserCursorRow - 1}));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignalTest,
                         testing::Values(EndSignal{"Term", SIGTERM}, EndSignal{"Hangup", SIGHUP},
                                         EndSignal{"Quit", SIGQUIT}),
                         CaseName());

TEST_F(SignalTest, InterruptIsCtrlBreakAndEndsWith255AfterCaretC) {
  const ExitStatus status = EndWith(SIGINT);

  EXPECT_TRUE(status.exited) << "died of signal " << status.signal;
  EXPECT_EQ(status.code, 255);
  EXPECT_TRUE(TerminalPutBack(term));
  // "^C" is console output, at the cursor on the user's screen: after the prompt.
  EXPECT_EQ(term.Text(UserCursorRow, 1, UserCursorCol + 2), ">>>>> ^C ") << term.Dump();
  EXPECT_TRUE(RowIsBanner(term, UserCursorRow - 1)) << term.Dump();
  EXPECT_TRUE(UserRowsIntact(term, user, {UserCursorRow - 1, UserCursorRow}));
}

}  // namespace
}  // namespace kova::e2e
