// The kit's line editor: a one-row prompt and edit field driven by the keyboard.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/text.h"

namespace kova::platform {

// The longest field EditLine keeps: a larger maxLength counts as this.
constexpr std::uint8_t EditMaxLength = 254;

// One edit: everything the editor needs, given in full each time.
struct EditRequest {
  std::string_view prompt = {};
  // Where the prompt stands; row 0 is the screen's bottom row, followed when the screen's
  // height changes.
  std::uint8_t row = 0, col = 1;
  std::uint8_t maxLength = EditMaxLength;
  std::uint8_t promptAttr = 0x07, fieldAttr = 0x07, ctrlAttr = 0x07;
  // Fills the empty cells of the field.
  std::uint8_t fillChar = ' ';
  // The text the field starts with.
  std::string_view text = {};
  // Called when the screen's height changes while the editor waits for a key, before the
  // prompt and the field are drawn again; the caller lays out the rest of its screen there.
  std::function<void()> onResize = nullptr;
};

struct EditResult {
  // The user cancelled.
  bool escaped = false;
  // The edited text, or after a cancel the starting text, without blanks at either end.
  Text text;
};

// Shows the prompt at (row, col) in promptAttr and after it a field of maxLength + 1
// cells holding the starting text (cut to maxLength) in fieldAttr, then lets the user edit
// it, from the end of that text, in insert mode.
// Control characters in the field are shown as their letter (code + 64) in ctrlAttr.
// Cells past column 80 are not drawn.
// Enter accepts the edited text; Escape cancels, giving back the whole starting text. The
// prompt and the field stay on the screen; the cursor's position and shape are as on entry.
EditResult EditLine(const EditRequest& request);

}  // namespace kova::platform
