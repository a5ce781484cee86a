// Bytes on input that are no key the viewer knows: a terminal's late answers and reports,
// an Alt key, a key of another terminal type.
// The viewer takes no command from them; it stays open, takes the next key, and Escape
// still leaves it for the menu.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/menu_checks.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_checks.h"
#include "tests/e2e/viewer_checks.h"

namespace kova::e2e {
namespace {

struct InputCase {
  const char* name;
  std::string bytes;
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

// The viewer is up, scrolled to the end of the article: one of its rows holds a line ten
// before the last, which the last page shows and the first does not.
testing::AssertionResult ViewerAtTheEnd(const PtyTerminal& term, const Article& article) {
  if (term.Text(25, 5, 33) != " PgUp PgDn  Search  Again  Print ")
    return testing::AssertionFailure() << "row 25 is not the viewer's command bar";
  const int n = article.count - 10;
  std::string line = article.Line(n);
  line.resize(80, ' ');
  for (int row = 1; row <= 24; ++row)
    if (term.RowText(row) == line) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "no row shows line " << n;
}

class InputStringsTest : public ViewerCaseTest<InputCase> {};

TEST_P(InputStringsTest, ViewerStaysOpenAndEscapeStillLeaves) {
  term.Send(GetParam().bytes);
  term.Send(KeyEnd);
  ASSERT_TRUE(term.WaitForCheck([&] { return ViewerAtTheEnd(term, article); },
                                "the viewer at the article's end"));
  EXPECT_EQ(term.Bells(), 0) << "a command ran (a search's miss rings)";
  term.Send(KeyEscape);
  ASSERT_TRUE(WaitForMenu(term, issue.menu, {}));
  EXPECT_TRUE(EndsWith(term, KeyEscape, 0));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Input, InputStringsTest,
    testing::Values(
        InputCase{"BackgroundColourAnswerEndedBySt", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\"},
        InputCase{"ForegroundColourAnswerEndedByBel", "\x1b]10;rgb:0000/0000/0000\a"},
        InputCase{"SettingReport", "\x1bP1$r0m\x1b\\"},
        // Neither Escape nor the Search command.
        InputCase{"AltS", "\x1bs"},
        // The linux console's F1, not the Again command.
        InputCase{"ConsoleF1", "\x1b[[A"}),
    CaseName());
// clang-format on

}  // namespace
}  // namespace kova::e2e
