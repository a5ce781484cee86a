// A terminal that speaks the progressive keyboard protocol: kova asks for it with its
// start-up queries, pushes the flag that makes Escape a sequence of its own, and pops it on
// every way out, before a printer command runs and across a stop. A terminal without the
// protocol sees no push, and Escape waits out its delay as before.
#include <signal.h>

#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/issue_dir.h"
#include "tests/e2e/menu_checks.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_checks.h"
#include "tests/e2e/viewer_checks.h"

namespace kova::e2e {
namespace {

constexpr char Push[] = "\x1b[>1u";
constexpr char Pop[] = "\x1b[<u";

// Every entry pushed was popped on its own screen, and nothing else was.
testing::AssertionResult FlagsPutBack(const PtyTerminal& term, int pushes) {
  if (term.KeyboardPushes() != pushes || term.KeyboardEntriesLeft() != 0 ||
      term.KeyboardUnderflows() != 0) {
    return testing::AssertionFailure()
           << term.KeyboardPushes() << " pushes (" << pushes << " expected), "
           << term.KeyboardEntriesLeft() << " entries left, " << term.KeyboardUnderflows()
           << " pops of none\n"
           << term.Dump();
  }
  return testing::AssertionSuccess();
}

// kova in its menu on a terminal that speaks the protocol, the flag pushed.
class KeyboardProtocolTest : public testing::Test {
 protected:
  void SetUp() override {
    issue.WriteIndex(SimpleIndex());
    term.SpeakKeyboardProtocol();
    term.Start(issue.Path());
    ASSERT_TRUE(WaitForWelcomeBar(term, FreeNoTitle));
    ASSERT_EQ(term.KeyboardFlags(), 1) << term.Dump();
  }

  IssueDir issue;
  PtyTerminal term;
};

TEST_F(KeyboardProtocolTest, EscapeComesAsItsOwnSequenceAndLeaves) {
  ASSERT_EQ(term.EscapeKey(), "\x1b[27u");
  ExitStatus status;
  term.Send(term.EscapeKey());
  ASSERT_TRUE(term.WaitExit(status));
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0);
  EXPECT_TRUE(TerminalPutBack(term));
  EXPECT_TRUE(FlagsPutBack(term, 1));
}

// The other ways out put the flag back as the terminal's other modes.
struct ExitCase {
  const char* name;
  int sig;
  int code;        // the exit code of an end by exit
  int killedWith;  // or the signal the process dies by
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class KeyboardProtocolExit : public KeyboardProtocolTest,
                             public testing::WithParamInterface<ExitCase> {};

TEST_P(KeyboardProtocolExit, PopsTheFlag) {
  const ExitCase& c = GetParam();
  term.Signal(c.sig);
  ExitStatus status;
  ASSERT_TRUE(term.WaitExit(status));
  EXPECT_EQ(status.exited, c.killedWith == 0);
  EXPECT_EQ(c.killedWith == 0 ? status.code : status.signal,
            c.killedWith == 0 ? c.code : c.killedWith);
  EXPECT_TRUE(TerminalPutBack(term));
  EXPECT_TRUE(FlagsPutBack(term, 1));
}

INSTANTIATE_TEST_SUITE_P(Exits, KeyboardProtocolExit,
                         testing::Values(ExitCase{"Terminate", SIGTERM, 128 + SIGTERM, 0},
                                         ExitCase{"HangUp", SIGHUP, 128 + SIGHUP, 0},
                                         ExitCase{"Fatal", SIGUSR1, 0, SIGUSR1}),
                         CaseName());

// A stop hands the terminal back with the flag popped; the program, taking the terminal
// again (its process group is orphaned here, so the kernel does not stop it; after a
// SIGSTOP the continue), pushes it again.
TEST_F(KeyboardProtocolTest, StopAndContinuePopAndPushAgain) {
  term.Signal(SIGTSTP);
  ASSERT_TRUE(term.WaitFor([&] { return term.KeyboardPushes() == 2; }, "the flag pushed again"));
  term.Signal(SIGSTOP);
  term.Signal(SIGCONT);
  ASSERT_TRUE(term.WaitFor([&] { return term.KeyboardPushes() == 3; }, "the flag pushed again"));
  EXPECT_EQ(term.KeyboardFlags(), 1);
  EXPECT_EQ(term.KeyboardEntriesLeft(), 1);
  ASSERT_TRUE(EndsWith(term, term.EscapeKey(), 0));
  EXPECT_TRUE(FlagsPutBack(term, 3));
}

// kova's article open on a terminal that speaks the protocol, Print's command `command`.
class KeyboardProtocolPrint : public testing::Test {
 protected:
  testing::AssertionResult OpenWithPrinter(const char* command) {
    term.SpeakKeyboardProtocol();
    term.SetEnv("KOVA_PRINTER", command);
    if (auto open = OpenArticle(term, issue, Article{30}); !open) return open;
    if (term.KeyboardFlags() != 1) return testing::AssertionFailure() << "no flag pushed";
    printFrom = term.OutputBytes();
    term.Send("p");
    return testing::AssertionSuccess();
  }

  ViewerIssue issue;
  PtyTerminal term;
  std::size_t printFrom = 0;
};

TEST_F(KeyboardProtocolPrint, TheCommandRunsWithoutTheFlag) {
  ASSERT_TRUE(OpenWithPrinter("|cat > printed"));
  ASSERT_TRUE(term.WaitFor([&] { return term.KeyboardPushes() == 2; }, "the flag pushed again"));
  const std::string& out = term.Transcript();
  const std::size_t pop = out.find(Pop, printFrom);
  EXPECT_NE(pop, std::string::npos) << "no pop before the command";
  EXPECT_NE(out.find(Push, pop), std::string::npos) << "no push after it";
  ASSERT_TRUE(WaitForBar(term, 0, 30, "the viewer's bar after printing"));
  term.Send(term.EscapeKey());
  ASSERT_TRUE(WaitForMenu(term, issue.menu, {}));
  EXPECT_TRUE(EndsWith(term, term.EscapeKey(), 0));
  EXPECT_TRUE(FlagsPutBack(term, 2));
}

// A run-time error while the text screen is up (the command ended, the flag pushed again):
// the end puts the terminal back first.
TEST_F(KeyboardProtocolPrint, AFailedCommandsRunTimeErrorPopsTheFlag) {
  ASSERT_TRUE(OpenWithPrinter("|exit 3"));
  ExitStatus status;
  ASSERT_TRUE(term.WaitExit(status));
  EXPECT_EQ(status.code, 162);
  EXPECT_TRUE(TerminalPutBack(term));
  EXPECT_TRUE(FlagsPutBack(term, 2));
}

// Without the protocol (a terminal of its own, or a multiplexer between that does not pass
// it on) nothing is pushed, and the lone ESC is Escape as before.
TEST(NoKeyboardProtocolTest, NothingPushedAndEscapeAsBefore) {
  IssueDir issue;
  issue.WriteIndex(SimpleIndex());
  PtyTerminal term;
  term.Start(issue.Path());
  ASSERT_TRUE(WaitForWelcomeBar(term, FreeNoTitle));
  EXPECT_NE(term.Transcript().find("\x1b[?u"), std::string::npos) << "the protocol not asked for";
  ASSERT_TRUE(EndsWith(term, KeyEscape, 0));
  EXPECT_EQ(term.Transcript().find(Push), std::string::npos);
  EXPECT_EQ(term.Transcript().find(Pop), std::string::npos);
}

}  // namespace
}  // namespace kova::e2e
