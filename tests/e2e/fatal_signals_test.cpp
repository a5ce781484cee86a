// Signals without an ending of their own (timers, user signals, limits, real-time signals):
// the terminal is put back, then the process dies by the signal, as its default would.
// (SIGPIPE is not here: the printer stream has the program ignore it.)
#include <signal.h>
#include <sys/resource.h>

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

struct FatalSignal {
  const char* name;
  int sig;
};

// Test names and messages show the case's name, not its number.
void PrintTo(const FatalSignal& c, std::ostream* os) { *os << c.name << " (" << c.sig << ")"; }

class FatalSignalTest : public WaitingProgramTest, public testing::WithParamInterface<FatalSignal> {
 protected:
  FatalSignalTest() : WaitingProgramTest(UserCursorRow, UserCursorCol) {}

  void SetUp() override {
    // Several of these dump core by default; the program inherits the limit.
    rlimit core{};
    if (getrlimit(RLIMIT_CORE, &core) == 0) {
      core.rlim_cur = 0;
      setrlimit(RLIMIT_CORE, &core);
    }
    WaitingProgramTest::SetUp();
  }
};

TEST_P(FatalSignalTest, PutsTheTerminalBackAndDiesByTheSignal) {
  term.Signal(GetParam().sig);
  ExitStatus status;
  ASSERT_TRUE(term.WaitExit(status));

  EXPECT_FALSE(status.exited) << "exited with " << status.code;
  EXPECT_EQ(status.signal, GetParam().sig);
  EXPECT_TRUE(TerminalPutBack(term));
  EXPECT_EQ(term.CursorRow(), UserCursorRow) << term.Dump();
  EXPECT_EQ(term.CursorCol(), UserCursorCol) << term.Dump();
  EXPECT_TRUE(RowIsBanner(term, UserCursorRow - 1)) << term.Dump();
  EXPECT_TRUE(UserRowsIntact(term, user, {UserCursorRow - 1}));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, FatalSignalTest,
    testing::Values(FatalSignal{"Usr1", SIGUSR1}, FatalSignal{"Usr2", SIGUSR2},
                    FatalSignal{"Alarm", SIGALRM}, FatalSignal{"VirtualAlarm", SIGVTALRM},
                    FatalSignal{"Profile", SIGPROF}, FatalSignal{"CpuLimit", SIGXCPU},
                    FatalSignal{"FileSizeLimit", SIGXFSZ}, FatalSignal{"BadSystemCall", SIGSYS},
                    FatalSignal{"Trap", SIGTRAP}, FatalSignal{"Power", SIGPWR},
                    FatalSignal{"Io", SIGIO}, FatalSignal{"StackFault", SIGSTKFLT},
                    FatalSignal{"RealTimeMin", SIGRTMIN},
                    FatalSignal{"RealTimeMinPlus1", SIGRTMIN + 1},
                    FatalSignal{"RealTimeMax", SIGRTMAX}),
    CaseName());

}  // namespace
}  // namespace kova::e2e
