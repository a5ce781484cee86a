// A terminal that answers the start-up queries late (a remote link): an answer in time
// places the banner above the cursor; one that comes after the wait is no key and must
// not end the menu.
#include <unistd.h>

#include <csignal>

#include <ostream>
#include <utility>

#include <gtest/gtest.h>

#include "tests/e2e/issue_dir.h"
#include "tests/e2e/menu_checks.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_checks.h"
#include "tests/e2e/viewer_checks.h"

namespace kova::e2e {
namespace {

struct LateCase {
  const char* name;
  int answerAfterMs;  // the terminal reads the queries only this late
  int bannerRow;      // where the banner lands: above the cursor, or the bottom row's above
};

void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }

class SlowTerminalTest : public testing::TestWithParam<LateCase> {};

TEST_P(SlowTerminalTest, ALateAnswerIsNeverTakenForKeys) {
  const LateCase& c = GetParam();
  IssueDir issue;
  issue.WriteIndex(SimpleIndex());
  PtyTerminal term;
  const UserScreen user = MakeUserScreen(25, 10, 1);
  PaintUserScreen(term, user);
  term.Start(issue.Path());
  // Nothing kova writes is read (so nothing is answered) until then.
  ::usleep(static_cast<useconds_t>(c.answerAfterMs) * 1000);
  ASSERT_TRUE(WaitForWelcomeBar(term, FreeNoTitle));
  // The menu is still up a while after the answers came, and takes keys.
  ::usleep(300 * 1000);
  ASSERT_TRUE(WaitForWelcomeBar(term, FreeNoTitle));
  EXPECT_TRUE(term.AltScreen()) << term.Dump();
  ASSERT_TRUE(EndsWith(term, KeyEscape, 0));
  EXPECT_TRUE(RowIsBanner(term, c.bannerRow)) << term.Dump();
}

INSTANTIATE_TEST_SUITE_P(Answers, SlowTerminalTest,
                         testing::Values(
                             // Within the wait: the cursor's place is known.
                             LateCase{"AfterHalfASecond", 500, 9},
                             // After it: the cursor counts as on the bottom row.
                             LateCase{"AfterTheWait", 1600, 24}),
                         CaseName());

// The terminal goes away while the hang-up signal cannot reach the program (its parent left
// it blocked): the end of input is the hang-up, and the program ends as on it, at once.
TEST(LostTerminalTest, EndOfInputEndsAsAHangUp) {
  IssueDir issue;
  issue.WriteIndex(SimpleIndex());
  PtyTerminal term;
  term.BlockInChild(SIGHUP);
  term.Start(issue.Path());
  ASSERT_TRUE(WaitForWelcomeBar(term, FreeNoTitle));
  term.HangUpLine();
  ExitStatus status;
  ASSERT_TRUE(term.WaitExit(status));
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 128 + SIGHUP);
}

// Window sizes far past what the screen can use: the program keeps its menu and its memory
// stays what an ordinary window costs.
TEST(HugeWindowTest, SizesAreClampedBeforeAnythingIsSizedFromThem) {
  IssueDir issue;
  issue.WriteIndex(SimpleIndex());
  PtyTerminal term;
  term.Start(issue.Path());
  ASSERT_TRUE(WaitForWelcomeBar(term, FreeNoTitle));
  const long before = term.ResidentKiB();
  for (const auto& [rows, cols] : {std::pair{10000, 10000}, std::pair{65535, 65535},
                                   std::pair{32768, 80}, std::pair{25, 80}}) {
    term.ReportWindowSize(rows, cols);
    ::usleep(200 * 1000);
    ASSERT_TRUE(term.WaitFor([] { return true; }, "output to pause"));
  }
  ASSERT_TRUE(WaitForWelcomeBar(term, FreeNoTitle));
  EXPECT_LT(term.ResidentKiB() - before, 16 * 1024) << "KiB grown";
  EXPECT_TRUE(EndsWith(term, KeyEscape, 0));
}

// The screen uses at most 512 rows of a taller window, but the end gives the terminal its
// whole height back as the scroll region, or the shell after it would be held to 512 rows.
TEST(HugeWindowTest, TheEndGivesBackTheWholeHeight) {
  IssueDir issue;
  issue.WriteIndex(SimpleIndex());
  PtyTerminal term;
  term.Start(issue.Path());
  ASSERT_TRUE(WaitForWelcomeBar(term, FreeNoTitle));
  term.ReportWindowSize(600, 80);
  ::usleep(200 * 1000);
  ASSERT_TRUE(term.WaitFor([] { return true; }, "output to pause"));
  const std::size_t from = term.OutputBytes();
  term.Send(KeyEscape);
  ExitStatus status;
  ASSERT_TRUE(term.WaitExit(status));
  EXPECT_EQ(status.code, 0);
  EXPECT_NE(term.Transcript().find("\x1b[1;600r", from), std::string::npos)
      << "no scroll region of 600 rows after the Escape";
}

// Ten Page Downs typed 100 ms apart over a 9600-baud line, which takes over a second for a
// page. Where the line tells what is still queued, the keys that come while a page goes out
// are served before the next is sent: the pages the line has time for, and the last one.
// A pseudo-terminal cannot tell (it says 0 queued): every page goes out in turn, as before.
struct TypedAheadCase {
  const char* name;
  bool tellsQueue;
};
void PrintTo(const TypedAheadCase& c, std::ostream* os) { *os << c.name; }

class TypedAheadTest : public testing::TestWithParam<TypedAheadCase> {};

TEST_P(TypedAheadTest, KeysComeBeforeTheFramesTheLineHasNoTimeFor) {
  constexpr int Keys = 10, Rows = 24;
  const Article article{400};
  ViewerIssue issue;
  PtyTerminal term;
  term.SlowLine(9600, GetParam().tellsQueue);
  ASSERT_TRUE(OpenArticle(term, issue, article));
  // What one page costs on this line.
  std::size_t from = term.OutputBytes();
  term.Send(KeyPageDown);
  ASSERT_TRUE(WaitForPage(term, article, Rows));
  const std::size_t page = term.OutputBytes() - from;

  from = term.OutputBytes();
  for (int k = 0; k < Keys; ++k) {
    term.Send(KeyPageDown);
    term.PlayFor(100);
  }
  ASSERT_TRUE(WaitForPage(term, article, (Keys + 1) * Rows));
  const std::size_t sent = term.OutputBytes() - from;
  if (GetParam().tellsQueue) {
    // The page going out when the keys came, and the last.
    EXPECT_LE(sent, 3 * page) << page << " bytes a page";
  } else {
    EXPECT_GE(sent, (Keys - 1) * page) << page << " bytes a page";
  }
}

INSTANTIATE_TEST_SUITE_P(SlowLine, TypedAheadTest,
                         testing::Values(TypedAheadCase{"TellsWhatIsQueued", true},
                                         TypedAheadCase{"CannotTell", false}),
                         CaseName());

}  // namespace
}  // namespace kova::e2e
