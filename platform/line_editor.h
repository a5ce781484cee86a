// The kit's line editor: a one-row prompt and edit field driven by the keyboard.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace kova::platform {

// Fills the empty cells of the edit field; a blank until a caller sets it.
extern std::uint8_t EditFillChar;

// The longest field EditLine keeps: a larger maxLength counts as this.
constexpr std::uint8_t EditMaxLength = 254;

// Called when the screen's height changes while EditLine waits for a key, before the
// prompt and the field are drawn again; null for none. The caller lays out the rest of its
// screen there.
extern void (*EditResizeHook)();

// Shows `prompt` at (row, col) in promptAttr and after it a field of maxLength + 1
// cells holding `text` (cut to maxLength) in fieldAttr, then lets the user edit it,
// from the end of that text, in insert mode. Row 0 is the screen's bottom row, followed
// when the screen's height changes.
// Control characters in the field are shown as their letter (code + 64) in ctrlAttr.
// Cells past column 80 are not drawn.
// Enter accepts: `text` becomes the edited text without blanks at either end. Escape
// cancels: `escaped` is set and `text` becomes the starting text without blanks at
// either end. The prompt and the field stay on the screen; the cursor's position and
// shape are as on entry.
void EditLine(std::string_view prompt, std::uint8_t row, std::uint8_t col, std::uint8_t maxLength,
              std::uint8_t promptAttr, std::uint8_t fieldAttr, std::uint8_t ctrlAttr, bool& escaped,
              Text& text);

}  // namespace kova::platform
