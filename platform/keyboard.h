// Keys as the PC keyboard gives them: a character, or 0 followed by a scan code.
#pragma once

#include <cstdint>
#include <functional>

namespace kova::platform {

namespace scan {
constexpr std::uint8_t F1 = 59, Home = 71, Up = 72, PageUp = 73, Left = 75, Right = 77, End = 79,
                       Down = 80, PageDown = 81, Insert = 82, Delete = 83, CtrlLeft = 115,
                       CtrlRight = 116, CtrlEnd = 117, CtrlHome = 119;
// A notch of the mouse wheel, up or down: codes no PC key has, so that the viewer can move
// more than an arrow key's line for it; a list moves as for Up and Down.
constexpr std::uint8_t WheelUp = 0xF1, WheelDown = 0xF2;
}  // namespace scan

constexpr std::uint8_t KeyEnter = 13, KeyEscape = 27, KeyBackspace = 8;

// True while a repeat that runs as long as a mouse button is held should go on: a button
// is held and no key (nor a Ctrl-Break) waits. A release can be lost, so a key must end
// the repeat too; the key stays waiting to be served. Consumes nothing and does not wait.
bool HeldRepeatGoesOn();

// True when a key is waiting (a pending Ctrl-Break counts as one); consumes nothing.
// With nothing pending it blocks in the device's wait for a few milliseconds first.
bool KeyWaiting();
// Waits for a key and returns its character; an extended key gives 0 and then its scan
// code at the next call. A pending Ctrl-Break ends the process here ("^C", exit 255).
std::uint8_t ReadKeyChar();
// Returns after `ms` milliseconds; a flush point.
void Pause(int ms);

// Blocks until a key is waiting, or a mouse report or a change of the screen's height has
// come in since the last call: the idle wait of the polling loops.
void WaitForInput();

// The screen's height a screen's owner laid out for, by the count of changes of it: the one
// place that tells whether the screen must be laid out again.
class ResizeWatch {
 public:
  // Laid out for the height as it is now.
  ResizeWatch();
  // True when the height has changed since the watch last looked; either way the height
  // as it is now counts as laid out for from here on.
  bool Changed();
  // Counts the height as it is now as laid out for.
  void Rearm();
  // The polling loops' wait: returns once `ready` says so. Before each look at it, a change
  // of the height calls `onResize` (when given) to lay the screen out again; between looks
  // it waits for input.
  void WaitUntil(const std::function<bool()>& ready, const std::function<void()>& onResize);

 private:
  std::uint64_t laidOutFor_;
};

// The keyboard's insert-state flag: off at start, kept for the line editor to set.
bool KeyboardInsertState();
void SetKeyboardInsertState(bool on);

// Internal to the platform: one input report from the device into the key queue and
// the mouse state. Returns false when the wait ran out with nothing.
bool PumpInput(int timeoutMs);
void ResetKeyboard();

}  // namespace kova::platform
