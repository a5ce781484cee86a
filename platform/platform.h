// Bringing the platform services up and choosing the device they run on.
#pragma once

#include "platform/presenter.h"

namespace kova::platform {

// Starts the services on `presenter` (which must outlive the process): resets the console
// (video memory and cursor), keyboard, mouse, pick list, heap and printer stream, takes the
// start-up cursor, installs the handlers that put the device back whatever way the process
// ends.
void StartPlatform(Presenter& presenter);

// The presenter in use; only valid after StartPlatform.
Presenter& CurrentPresenter();
bool PlatformStarted();

// The flush points. Each hands the presenter a frame of CurrentConsole() when its cells or
// cursor changed since the presenter was last shown one.

// A flush point for long work: shows the screen when the last flush is ~30 ms old and no
// input waits.
void FlushIfDue();
// An unconditional flush point.
void FlushNow();
// The flush point before a wait for input. While more input already waits, what the
// screen shows now would only be replaced by what that input does: nothing is drawn, so
// keys typed ahead on a slow line cost one screen, not one each.
void FlushBeforeWait();

// The console bell, heard at once.
void SoundBell();

// The user's screen and the program's text screen (see Presenter).
void EnterTextScreen();
void LeaveTextScreen();
bool TextScreenUp();

}  // namespace kova::platform
