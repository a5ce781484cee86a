/*
 * Feeds TranslateKey and TranslateMouse made-up curses input, so no terminal is needed. Both
 * return whether there is something to deliver and fill in the InputEvent passed to them. Keys run
 * through a table of cases; mouse reports are built by a small helper.
 */
#include "platform/terminal/terminal_input.h"

#include <gtest/gtest.h>

#include "platform/keyboard.h"

namespace kova::platform {
namespace {

// `status` decides how `key` is read: OK means a typed character, KEY_CODE_YES a curses key code.
// A delivered key has either `ch` or `scan` set and the other 0; where `delivered` is false,
// neither is compared.
struct KeyCase {
  const char* name;
  int status;
  wint_t key;
  bool delivered;
  std::uint8_t ch, scan;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class CursesKeys : public ::testing::TestWithParam<KeyCase> {};

// Typed characters whose code page byte doubles as a control key must be refused: U+2190 sits at
// 0x1B, which would otherwise arrive as Escape.
TEST_P(CursesKeys, BecomePcKeys) {
  const KeyCase& c = GetParam();
  // Curses has no constants for the Ctrl keys, so their codes are passed in. Here 600 must come
  // back as scan::CtrlLeft and 603 as scan::CtrlEnd.
  const ControlKeyCodes control{600, 601, 602, 603};
  InputEvent event;
  ASSERT_EQ(TranslateKey(c.status, c.key, control, event), c.delivered);
  if (!c.delivered) return;
  EXPECT_EQ(event.kind, InputEvent::Kind::Key);
  EXPECT_EQ(event.ch, c.ch);
  EXPECT_EQ(event.scan, c.scan);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Keys, CursesKeys,
    ::testing::Values(
        KeyCase{"Letter", OK, L'a', true, 'a', 0},
        KeyCase{"CtrlCIsAKey", OK, 3, true, 3, 0},
        KeyCase{"Escape", OK, 27, true, 27, 0},
        KeyCase{"LineFeedIsEnter", OK, L'\n', true, KeyEnter, 0},
        KeyCase{"CarriageReturnIsEnter", OK, L'\r', true, KeyEnter, 0},
        KeyCase{"DeleteIsBackspace", OK, 0x7F, true, KeyBackspace, 0},
        KeyCase{"AccentedLetter", OK, 0xE9, true, 0x82, 0},
        KeyCase{"BoxDrawing", OK, 0x2550, true, 0xCD, 0},
        KeyCase{"NotInCodePage", OK, 0x20AC, false, 0, 0},
        KeyCase{"TypedArrowIsNotEscape", OK, 0x2190, false, 0, 0},
        KeyCase{"TypedNoteIsNotEnter", OK, 0x266A, false, 0, 0},
        KeyCase{"TypedHouseIsNotBackspace", OK, 0x2302, false, 0, 0},
        KeyCase{"Up", KEY_CODE_YES, KEY_UP, true, 0, scan::Up},
        KeyCase{"PageDown", KEY_CODE_YES, KEY_NPAGE, true, 0, scan::PageDown},
        KeyCase{"End", KEY_CODE_YES, KEY_END, true, 0, scan::End},
        KeyCase{"F1", KEY_CODE_YES, KEY_F(1), true, 0, scan::F1},
        KeyCase{"KeypadEnter", KEY_CODE_YES, KEY_ENTER, true, KeyEnter, 0},
        KeyCase{"BackspaceKey", KEY_CODE_YES, KEY_BACKSPACE, true, KeyBackspace, 0},
        KeyCase{"CtrlLeft", KEY_CODE_YES, 600, true, 0, scan::CtrlLeft},
        KeyCase{"CtrlEnd", KEY_CODE_YES, 603, true, 0, scan::CtrlEnd},
        KeyCase{"ResizeIsNoKey", KEY_CODE_YES, KEY_RESIZE, false, 0, 0}),
    [](const auto& instance) { return std::string(instance.param.name); });
// clang-format on

MEVENT Report(mmask_t state, int x, int y) {
  // Zeroed first, so the members not set below hold no stray values.
  MEVENT m{};
  m.x = x;
  m.y = y;
  m.bstate = state;
  return m;
}

TEST(CursesMouse, ButtonsInPcNumberingAndCellsFromOne) {
  InputEvent e;
  ASSERT_TRUE(TranslateMouse(Report(BUTTON1_PRESSED, 0, 0), e));
  EXPECT_EQ(e.kind, InputEvent::Kind::MouseButton);
  EXPECT_EQ(e.button, 1);
  EXPECT_TRUE(e.pressed);
  EXPECT_EQ(e.col, 1);
  EXPECT_EQ(e.row, 1);
  // The same event is used again, so `pressed` must be cleared and not left over from the press
  // above. Curses counts cells from 0, so 79, 24 becomes column 80, row 25.
  ASSERT_TRUE(TranslateMouse(Report(BUTTON3_RELEASED, 79, 24), e));
  EXPECT_EQ(e.button, 2) << "the right button";
  EXPECT_FALSE(e.pressed);
  EXPECT_EQ(e.col, 80);
  EXPECT_EQ(e.row, 25);
  ASSERT_TRUE(TranslateMouse(Report(BUTTON2_PRESSED, 5, 5), e));
  EXPECT_EQ(e.button, 3) << "the middle button";
}

TEST(CursesMouse, PressOffTheScreenDroppedReleaseKept) {
  InputEvent e;
  // On 80 columns by 25 rows the last cell is 79, 24 in curses terms, so x of 80 and y of 25 are
  // each one past the edge.
  EXPECT_FALSE(TranslateMouse(Report(BUTTON1_PRESSED, 80, 3), e));
  EXPECT_FALSE(TranslateMouse(Report(BUTTON1_PRESSED, 3, 25), e));
  EXPECT_TRUE(TranslateMouse(Report(BUTTON1_RELEASED, 80, 3), e)) << "a held button must not stick";
}

// Curses reports wheel turns as presses of buttons 4 and 5.
TEST(CursesMouse, WheelTypesArrows) {
  InputEvent e;
  ASSERT_TRUE(TranslateMouse(Report(BUTTON4_PRESSED, 3, 3), e));
  EXPECT_EQ(e.kind, InputEvent::Kind::Key);
  EXPECT_EQ(e.scan, scan::Up);
  ASSERT_TRUE(TranslateMouse(Report(BUTTON5_PRESSED, 3, 3), e));
  EXPECT_EQ(e.scan, scan::Down);
}

}  // namespace
}  // namespace kova::platform
