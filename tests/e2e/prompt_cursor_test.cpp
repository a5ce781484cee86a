// The search prompt shows its cursor on every terminal type that can hide one: the
// entries differ in what undoes civis (cnorm; cvvis is only "more visible" where there is
// one at all), and the cursor must come back on each.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/menu_checks.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_checks.h"
#include "tests/e2e/viewer_checks.h"

namespace kova::e2e {
namespace {

constexpr char Prompt[] = "Text to search for: ";
constexpr int FieldCol = 21;

struct EntryCase {
  const char* name;
  const char* term;
};
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class PromptCursorTest : public testing::TestWithParam<EntryCase> {
 protected:
  // The row's text holds `text`: the colours differ from one entry to the next.
  testing::AssertionResult WaitForBottomRow(const std::string& text, const std::string& what) {
    return term.WaitFor([&] { return term.RowText(25).find(text) != std::string::npos; }, what);
  }

  testing::AssertionResult CursorShownAt(int col) const {
    if (term.CursorVisible() && term.CursorRow() == 25 && term.CursorCol() == col)
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the cursor is not shown at row 25 col " << col << "\n"
                                       << term.Dump();
  }

  ViewerIssue issue;
  PtyTerminal term;
};

TEST_P(PromptCursorTest, ShownWhileTypingHiddenAfter) {
  issue.dir.WriteFile(issue.fileName, Article{100}.Bytes());
  term.SetEnv("TERM", GetParam().term);
  term.Start(issue.dir.Path());
  ASSERT_TRUE(WaitForBottomRow(ViewerWelcome, "the menu"));
  EXPECT_FALSE(term.CursorVisible()) << "the menu shows the cursor\n" << term.Dump();
  term.Send(KeyEnter);
  ASSERT_TRUE(WaitForBottomRow("PgUp PgDn  Search", "the viewer's bar"));
  EXPECT_FALSE(term.CursorVisible()) << "the viewer shows the cursor\n" << term.Dump();

  term.Send("S");
  ASSERT_TRUE(WaitForBottomRow(Prompt, "the search prompt"));
  EXPECT_TRUE(CursorShownAt(FieldCol));
  term.Send("ab");
  ASSERT_TRUE(WaitForBottomRow(std::string(Prompt) + "ab", "the typed text"));
  EXPECT_TRUE(CursorShownAt(FieldCol + 2));
  // Insert off and on again: the cursor's two shapes, both shown.
  term.Send("\x1b[2~");
  ASSERT_TRUE(term.WaitFor([] { return true; }, "output to pause"));
  EXPECT_TRUE(CursorShownAt(FieldCol + 2));
  term.Send("\x1b[2~");
  ASSERT_TRUE(term.WaitFor([] { return true; }, "output to pause"));
  EXPECT_TRUE(CursorShownAt(FieldCol + 2));

  term.Send(KeyEscape);
  ASSERT_TRUE(WaitForBottomRow("PgUp PgDn  Search", "the viewer's bar after the prompt"));
  EXPECT_FALSE(term.CursorVisible()) << "the cursor stays after the prompt\n" << term.Dump();
  term.Send(KeyEscape);
  ASSERT_TRUE(WaitForBottomRow(ViewerWelcome, "the menu again"));
  EXPECT_TRUE(EndsWith(term, KeyEscape, 0));
}

// The multiplexers' entries, whose cvvis does not undo civis, one without cvvis, and the
// emulator's own.
INSTANTIATE_TEST_SUITE_P(Entries, PromptCursorTest,
                         testing::Values(EntryCase{"Tmux256", "tmux-256color"},
                                         EntryCase{"Screen", "screen"},
                                         EntryCase{"Screen256", "screen-256color"},
                                         EntryCase{"Vt220", "vt220"},
                                         EntryCase{"Xterm256", "xterm-256color"}),
                         CaseName());

}  // namespace
}  // namespace kova::e2e
