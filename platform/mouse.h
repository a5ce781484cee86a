// The mouse as the text-mode kit sees it: presses, releases and the held state, in cells.
#pragma once

#include <cstdint>

#include "platform/presenter.h"

namespace kova::platform {

bool MousePresent();
// Starts event reports (once; they stay on). Before this, no button is seen held.
void StartMouseEvents();

void ShowMouse();
void HideMouse();
bool MouseVisible();

// True while any button is held, as the event reports say.
bool MouseButtonDown();
// True while `button` (1 left, 2 right, 3 middle) is held.
bool MouseButtonHeld(int button);
// True when `button` (1 left, 2 right, 3 middle) was pressed since the last call; `count`
// is the number of those presses, (col, row) the cell of the last, kept up to
// MaxScreenRows + 1 (off every screen). Without a mouse, false with the results unchanged.
bool TakeMousePress(int button, std::uint16_t& count, std::uint16_t& col, std::uint16_t& row);
// The same for releases.
bool TakeMouseRelease(int button, std::uint16_t& count, std::uint16_t& col, std::uint16_t& row);

// Forgets the presses and releases not taken yet, so that a reader that starts now acts
// only on those made from now on. A button held now stays unseen by that reader: not held,
// and its release taken for none, until it is pressed again.
void ForgetMouseButtons();

// Counts the mouse reports noted so far, so a waiter can tell that one came in.
std::uint64_t MouseReportCount();

// Internal to the platform: a device report, and the state reset at start-up. A
// focus-out lets go of every held button without a release to take: the pointer is
// elsewhere, and no click is made.
void NoteMouseEvent(const InputEvent& event);
void NoteFocusOut();
void ResetMouse(bool present);

}  // namespace kova::platform
