// Terminal input, as curses decodes it, in PC keyboard and mouse terms.
#pragma once

#define NCURSES_NOMACROS
#include <curses.h>

#include "platform/presenter.h"

namespace kova::platform {

// Key codes curses gives the control-modified keys, from the terminal's extended key
// names; -1 where the terminal does not say.
struct ControlKeyCodes {
  int ctrlLeft = -1, ctrlRight = -1, ctrlHome = -1, ctrlEnd = -1;
};
// Only valid once a curses screen is up.
// Binds the Home, End and arrow sequences of other terminal types (and of the cursor keys
// other mode) that the terminal description lacks, so a TERM that does not quite match
// the terminal still gives those keys instead of an Escape and stray characters.
void DefineKeyVariants();

ControlKeyCodes LookUpControlKeys();

// One result of get_wch (`status` OK for a character, KEY_CODE_YES for a key code) as
// the PC keyboard gives it. False for what the PC has no key for, and for KEY_MOUSE and
// KEY_RESIZE, which are not keys.
bool TranslateKey(int status, wint_t key, const ControlKeyCodes& control, InputEvent& out);

// A mouse report: a button of 1 (left), 2 (right) or 3 (middle) pressed or released at a
// 1-based cell, or the wheel as the Up / Down key. False for reports that are dropped: a
// press outside the 80 x 25 screen, and anything else curses reports.
bool TranslateMouse(const MEVENT& report, InputEvent& out);

// The mouse reports TranslateMouse takes.
mmask_t MouseReportMask();

}  // namespace kova::platform
