/*
 * Turns what curses reads from the keyboard and mouse into the InputEvent form of a PC keyboard
 * and mouse. At set-up, missing key sequences are bound and the codes of the control-modified keys
 * looked up; TranslateKey is then handed those codes with each key. A key ends as a character or a
 * scan code, a mouse report as a button event or, for the wheel, an arrow key. The translators
 * keep no state and leave the event untouched when they return false.
 */
#include "platform/terminal/terminal_input.h"

#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/video.h"

namespace kova::platform {

namespace {

// key_defined gives 0 for an unbound sequence and -1 for one that is only the start of a longer
// bound one; both become -1, as does a name without a sequence.
int KeyCodeOf(const char* name) {
  const char* seq = terminal::Cap(name);
  if (seq == nullptr) return -1;
  const int code = key_defined(seq);
  return code > 0 ? code : -1;
}

// The whole event is reset first, so nothing of an earlier key or click stays in an event the
// caller reuses.
void Character(InputEvent& out, std::uint8_t ch) {
  out = InputEvent{};
  out.ch = ch;
}

void Extended(InputEvent& out, std::uint8_t scanCode) {
  out = InputEvent{};
  out.scan = scanCode;
}

void Button(InputEvent& out, int button, bool pressed, const MEVENT& report) {
  out = InputEvent{};
  out.kind = InputEvent::Kind::MouseButton;
  out.button = static_cast<std::uint8_t>(button);
  out.pressed = pressed;
  out.col = report.x + 1;
  out.row = report.y + 1;
}

}  // namespace

// Binds only where key_defined gives 0, so the description's own bindings win and a sequence that
// begins a longer bound one (-1) is left alone.
void DefineKeyVariants() {
  // clang-format off
  const struct {
    const char* sequence;
    int code;
  } variants[] = {
      {"\033[1~", KEY_HOME}, {"\033[4~", KEY_END}, {"\033[7~", KEY_HOME}, {"\033[8~", KEY_END},
      {"\033[H", KEY_HOME},  {"\033[F", KEY_END},  {"\033OH", KEY_HOME},  {"\033OF", KEY_END},
      {"\033[A", KEY_UP},    {"\033[B", KEY_DOWN}, {"\033[C", KEY_RIGHT}, {"\033[D", KEY_LEFT},
      {"\033OA", KEY_UP},    {"\033OB", KEY_DOWN}, {"\033OC", KEY_RIGHT}, {"\033OD", KEY_LEFT},
  };
  // clang-format on
  for (const auto& v : variants)
    if (key_defined(v.sequence) == 0) define_key(v.sequence, v.code);
}

ControlKeyCodes LookUpControlKeys() {
  return {KeyCodeOf("kLFT5"), KeyCodeOf("kRIT5"), KeyCodeOf("kHOM5"), KeyCodeOf("kEND5")};
}

bool TranslateKey(int status, wint_t key, const ControlKeyCodes& control, InputEvent& out) {
  if (status == OK) {
    switch (key) {
      case L'\0': return false;  // the PC has no plain character 0
      case L'\n': Character(out, KeyEnter); return true;
      case 0x7F: Character(out, KeyBackspace); return true;
    }
    int b = UnicodeToCp437(static_cast<char32_t>(key));
    if (b <= 0) return false;
    // A typed picture character (a typed arrow, a note) shares its byte with a control
    // key; it must not arrive as Escape or Enter.
    if (key >= 0x80 && (b < 0x20 || b == 0x7F)) return false;
    Character(out, static_cast<std::uint8_t>(b));
    return true;
  }
  if (status != KEY_CODE_YES) return false;

  const int code = static_cast<int>(key);
  // Relies on the scan codes of F1 to F10 being consecutive: KEY_F(3) gives scan::F1 + 2. F11 and
  // above match nothing further down and are dropped.
  if (code >= KEY_F(1) && code <= KEY_F(10)) {
    Extended(out, static_cast<std::uint8_t>(scan::F1 + (code - KEY_F(1))));
    return true;
  }
  struct Mapping {
    int code;
    std::uint8_t scan;
  };
  // clang-format off
  const Mapping extended[] = {
      {KEY_UP, scan::Up},         {KEY_DOWN, scan::Down},      {KEY_LEFT, scan::Left},
      {KEY_RIGHT, scan::Right},   {KEY_PPAGE, scan::PageUp},   {KEY_NPAGE, scan::PageDown},
      {KEY_HOME, scan::Home},     {KEY_END, scan::End},        {KEY_IC, scan::Insert},
      {KEY_DC, scan::Delete},     {KEY_A1, scan::Home},        {KEY_A3, scan::PageUp},
      {KEY_C1, scan::End},        {KEY_C3, scan::PageDown},
      {control.ctrlLeft, scan::CtrlLeft},   {control.ctrlRight, scan::CtrlRight},
      {control.ctrlHome, scan::CtrlHome},   {control.ctrlEnd, scan::CtrlEnd},
  };
  // clang-format on
  for (const Mapping& m : extended) {
    // A control key the terminal lacks holds -1, which no curses key code equals, so its row never
    // matches.
    if (m.code == code) {
      Extended(out, m.scan);
      return true;
    }
  }
  switch (code) {
    case KEY_ENTER: Character(out, KeyEnter); return true;
    case KEY_BACKSPACE: Character(out, KeyBackspace); return true;
  }
  return false;
}

bool TranslateMouse(const MEVENT& report, InputEvent& out) {
  const mmask_t s = report.bstate;
  // curses counts left, middle, right; the PC driver left, right, middle.
  struct Mapping {
    mmask_t pressed, released;
    int button;
  };
  const Mapping buttons[] = {{BUTTON1_PRESSED, BUTTON1_RELEASED, 1},
                             {BUTTON3_PRESSED, BUTTON3_RELEASED, 2},
                             {BUTTON2_PRESSED, BUTTON2_RELEASED, 3}};
  for (const Mapping& m : buttons) {
    // A release always goes through, so that a held button never sticks.
    if (s & m.released) {
      Button(out, m.button, false, report);
      return true;
    }
    if (s & m.pressed) {
      // Curses counts cells from 0, the screen from 1: a press at x = 80 becomes column 81, past
      // the last of 80, and is dropped.
      if (CellOffset(report.y + 1, report.x + 1) < 0) return false;
      Button(out, m.button, true, report);
      return true;
    }
  }
  if (s & BUTTON4_PRESSED) {
    Extended(out, scan::Up);
    return true;
  }
  if (s & BUTTON5_PRESSED) {
    Extended(out, scan::Down);
    return true;
  }
  return false;
}

// Must name each bit TranslateMouse tests, as curses does not report events left out of the mask.
mmask_t MouseReportMask() {
  return BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON2_PRESSED | BUTTON2_RELEASED | BUTTON3_PRESSED |
         BUTTON3_RELEASED | BUTTON4_PRESSED | BUTTON5_PRESSED;
}

}  // namespace kova::platform
