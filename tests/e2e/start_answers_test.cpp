// The start asks the terminal where its cursor is and, so that the end of the answers is
// known, for its device attributes; it goes on as soon as it knows the cursor's place.
// Terminals answer these differently: some never answer the entry's own identification
// query (vt100's ESC Z, inside a multiplexer), some never the attributes query, some never
// the cursor query. On each the start must not sit out a wait, during which whatever is
// typed is read and dropped: an Escape typed once the terminal has answered ends the
// program at the menu.
#include <unistd.h>

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/issue_dir.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_checks.h"

namespace kova::e2e {
namespace {

constexpr int UserCursorRow = 10;

struct AnswersCase {
  const char* name;
  const char* term;
  bool answersCursor;
  bool answersAttributes;
  int bannerRow;  // at the end
};
void PrintTo(const AnswersCase& c, std::ostream* os) { *os << c.name; }

class StartAnswersTest : public testing::TestWithParam<AnswersCase> {};

TEST_P(StartAnswersTest, AKeyTypedOnceTheTerminalHasAnsweredIsNotLost) {
  const AnswersCase& c = GetParam();
  IssueDir issue;
  issue.WriteIndex(SimpleIndex());
  PtyTerminal term;
  const UserScreen user = MakeUserScreen(25, UserCursorRow, 1);
  PaintUserScreen(term, user);
  term.SetEnv("TERM", c.term);
  if (!c.answersCursor) term.LeaveUnanswered(Query::CursorPosition);
  if (!c.answersAttributes) term.LeaveUnanswered(Query::DeviceAttributes);
  term.Start(issue.Path());
  // The queries are in, answered as this terminal answers them, and the output has paused.
  ASSERT_TRUE(term.WaitFor([&] { return term.Transcript().find("\x1b[6n") != std::string::npos; },
                           "the queries"));
  term.Send("\x1b");
  ExitStatus status;
  ASSERT_TRUE(term.WaitExit(status)) << "the Escape was lost";

  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0);
  EXPECT_TRUE(TerminalPutBack(term));
  EXPECT_NE(term.RowText(c.bannerRow).find(BannerShown), std::string::npos) << term.Dump();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Terminals, StartAnswersTest,
    // The banner stands above the cursor, above the bottom row where the cursor's place is
    // not known, and on the top row of a terminal without an alternate screen.
    testing::Values(
        AnswersCase{"BothAnswered", "xterm-256color", true, true, UserCursorRow - 1},
        // The entry's identification query is one the terminal does not answer.
        AnswersCase{"Vt100Entry", "vt100", true, true, 1},
        AnswersCase{"AttributesUnanswered", "xterm-256color", true, false, UserCursorRow - 1},
        AnswersCase{"Vt100EntryAttributesUnanswered", "vt100", true, false, 1},
        // No cursor answer: the attributes answer ends the wait.
        AnswersCase{"CursorUnanswered", "xterm-256color", false, true, 24},
        AnswersCase{"Vt100EntryCursorUnanswered", "vt100", false, true, 1}),
    CaseName());
// clang-format on

// The start no longer waits for the attributes answer, so a program that ends at once
// (here: no index, exit 5) may end before it comes. Its end waits for it: otherwise the
// answer arrives after the terminal's echo is back, is echoed onto the user's screen, and
// is read by the shell as typed input. The shell around kova keeps the line open after it.
TEST(StartAnswersLateTest, AnAttributesAnswerAfterAQuickEndIsNotEchoed) {
  IssueDir issue;  // no KOVA.DAT
  PtyTerminal term;
  term.LeaveUnanswered(Query::DeviceAttributes);
  term.SetArguments({"-c", "\"$0\"; e=$?; sleep 0.5; exit $e", KOVA_BINARY});
  term.Start(issue.Path(), "/bin/sh");
  ASSERT_TRUE(term.WaitFor([&] { return term.Transcript().find("\x1b[c") != std::string::npos; },
                           "the queries"));
  // The answer comes a little late, as from a terminal over a slow link.
  usleep(50 * 1000);
  term.Send("\x1b[?62;22c");
  ExitStatus status;
  ASSERT_TRUE(term.WaitExit(status));
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 5) << "the shell ends with kova's exit code";
  for (int row = 1; row <= term.Rows(); ++row)
    EXPECT_EQ(term.RowText(row).find("62;22c"), std::string::npos)
        << "row " << row << " shows the echoed answer\n"
        << term.Dump();
}

}  // namespace
}  // namespace kova::e2e
