// A held scroll in the viewer whose release never arrives: a key ends it and is served,
// and so does the terminal's focus-out report. A button held into the menu is released
// there for nothing.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/menu_checks.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_checks.h"
#include "tests/e2e/viewer_checks.h"

namespace kova::e2e {
namespace {

struct LostReleaseCase {
  const char* name;
  std::string input;  // sent once the scroll is under way
  int moves;          // the lines the input moves by itself
  bool leaves;        // back to the menu
};

void PrintTo(const LostReleaseCase& c, std::ostream* os) { *os << c.name; }

class LostReleaseTest : public ViewerCaseTest<LostReleaseCase> {};

TEST_P(LostReleaseTest, EndsTheScroll) {
  const LostReleaseCase& c = GetParam();
  // Lines scrolled, no release: 76 is where the scroll would stop by itself.
  term.Send(LeftPress(40, 24));
  int atInput = 0;
  ASSERT_TRUE(term.WaitFor(
      [&] {
        const int shown = ShownTopLine(term);
        if (atInput == 0 && shown >= 4) {
          term.Send(c.input);
          atInput = shown;
        }
        return atInput != 0;
      },
      "four lines scrolled while the button is held"));

  if (c.leaves) {
    EXPECT_TRUE(WaitForMenu(term, issue.menu, {})) << "the key was not served";
    EXPECT_TRUE(EndsWith(term, KeyEscape, 0));
    return;
  }
  const int stopped = ShownTopLine(term);
  EXPECT_NE(stopped, 76) << "the scroll went on after the input\n" << term.Dump();
  // Slack of ten steps for a busy machine, as for a release.
  EXPECT_LE(stopped - atInput, 10 + c.moves) << "the scroll went on for a while";
  ASSERT_TRUE(WaitForPage(term, article, stopped));
  // A key moves one line from there: the repeat has ended.
  term.Send(KeyDown);
  EXPECT_TRUE(WaitForPage(term, article, stopped + 1));
}

INSTANTIATE_TEST_SUITE_P(HeldScroll, LostReleaseTest,
                         testing::Values(LostReleaseCase{"DownKey", KeyDown, 1, false},
                                         LostReleaseCase{"PageDownKey", KeyPageDown, 24, false},
                                         LostReleaseCase{"Letter", "x", 0, false},
                                         LostReleaseCase{"FocusOut", "\x1b[O", 0, false},
                                         LostReleaseCase{"Escape", KeyEscape, 0, true}),
                         CaseName());

// A button still held when Escape takes the viewer back to the menu is released there: the
// release is not the menu's, which neither leaves nor chooses on it.
struct HeldIntoMenuCase {
  const char* name;
  std::string press, release;
  bool thenEnter;  // Enter opens the article again; otherwise Escape leaves
};

void PrintTo(const HeldIntoMenuCase& c, std::ostream* os) { *os << c.name; }

class HeldIntoMenuTest : public ViewerCaseTest<HeldIntoMenuCase> {};

TEST_P(HeldIntoMenuTest, TheReleaseDoesNothingThere) {
  const HeldIntoMenuCase& c = GetParam();
  term.Send(c.press + KeyEscape);
  ASSERT_TRUE(WaitForMenu(term, issue.menu, {}));
  term.Send(c.release);
  if (c.thenEnter) {
    term.Send(KeyEnter);
    ASSERT_TRUE(WaitForPage(term, article, 0)) << "the menu ended on the release";
    term.Send(KeyEscape);
    ASSERT_TRUE(WaitForMenu(term, issue.menu, {}));
  }
  // Had the release chosen the article, Escape would only go back to the menu.
  EXPECT_TRUE(EndsWith(term, KeyEscape, 0));
}

INSTANTIATE_TEST_SUITE_P(HeldScroll, HeldIntoMenuTest,
                         testing::Values(HeldIntoMenuCase{"RightButton", "\x1b[<2;40;10M",
                                                          "\x1b[<2;40;10m", true},
                                         // Released over the menu's only item, under the bar.
                                         HeldIntoMenuCase{"LeftFromARowOneScroll", LeftPress(40, 1),
                                                          LeftRelease(4, 21), false}),
                         CaseName());

}  // namespace
}  // namespace kova::e2e
