#include "platform/keyboard.h"

#include <chrono>
#include <deque>

#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/process_end.h"
#include "platform/video.h"

namespace kova::platform {

namespace {
// How long KeyWaiting lets the device wait before it answers "no".
constexpr int KeyPollMs = 5;

struct KeyboardQueue {
  // Bytes as the PC keyboard buffer holds them: a character, or 0 and a scan code.
  std::deque<std::uint8_t> keys;
  bool insertState = false;
  // The mouse reports and screen heights WaitForInput has already answered for.
  std::uint64_t mouseReportsSeen = 0;
  ResizeWatch heightsSeen;
  // Key checks that found nothing since input last came.
  int missedChecks = 0;
};

// The program reads one keyboard, as the PC it stands for had one: every reader at every
// depth takes its keys from this buffer, and the device's reports come into it from any
// wait. StartPlatform empties it (ResetKeyboard), and so does a Ctrl-Break served.
KeyboardQueue keyboard;
}  // namespace

bool PumpInput(int timeoutMs) {
  InputEvent event;
  if (!CurrentPresenter().WaitInput(timeoutMs, event)) return false;
  keyboard.missedChecks = 0;
  switch (event.kind) {
    case InputEvent::Kind::Key:
      keyboard.keys.push_back(event.ch);
      if (event.ch == 0) keyboard.keys.push_back(event.scan);
      break;
    case InputEvent::Kind::MouseButton: NoteMouseEvent(event); break;
    case InputEvent::Kind::FocusOut: NoteFocusOut(); break;
    case InputEvent::Kind::Resize: SetScreenRows(event.row); break;
  }
  return true;
}

void ResetKeyboard() {
  keyboard.keys.clear();
  keyboard.insertState = false;
  keyboard.mouseReportsSeen = 0;
  keyboard.heightsSeen.Rearm();
  keyboard.missedChecks = 0;
}

bool KeyboardInsertState() { return keyboard.insertState; }
void SetKeyboardInsertState(bool on) { keyboard.insertState = on; }

bool KeyWaiting() {
  if (BreakPending() || !keyboard.keys.empty()) return true;
  FlushBeforeWait();
  // Right after input the answer is given at once; only a check that keeps finding
  // nothing waits, so that a loop of checks does not spin.
  if (!PumpInput(keyboard.missedChecks == 0 ? 0 : KeyPollMs)) ++keyboard.missedChecks;
  return BreakPending() || !keyboard.keys.empty();
}

std::uint8_t ReadKeyChar() {
  for (;;) {
    ServeBreak();
    if (!keyboard.keys.empty()) {
      std::uint8_t ch = keyboard.keys.front();
      keyboard.keys.pop_front();
      return ch;
    }
    FlushBeforeWait();
    PumpInput(-1);
  }
}

bool HeldRepeatGoesOn() { return MouseButtonDown() && !BreakPending() && keyboard.keys.empty(); }

void WaitForInput() {
  // A mouse report or a new screen height that came in since the last wait is news for the
  // waiter, even when a key-polling call took it in.
  const bool resized = keyboard.heightsSeen.Changed();
  if (!resized && !BreakPending() && keyboard.keys.empty() &&
      MouseReportCount() == keyboard.mouseReportsSeen) {
    FlushBeforeWait();
    PumpInput(-1);
    keyboard.heightsSeen.Rearm();
  }
  keyboard.mouseReportsSeen = MouseReportCount();
}

ResizeWatch::ResizeWatch() : laidOutFor_(ScreenRowChanges()) {}

bool ResizeWatch::Changed() {
  if (ScreenRowChanges() == laidOutFor_) return false;
  laidOutFor_ = ScreenRowChanges();
  return true;
}

void ResizeWatch::Rearm() { laidOutFor_ = ScreenRowChanges(); }

void ResizeWatch::WaitUntil(const std::function<bool()>& ready,
                            const std::function<void()>& onResize) {
  for (;;) {
    if (Changed() && onResize) onResize();
    if (ready()) return;
    WaitForInput();
  }
}

void Pause(int ms) {
  FlushNow();
  // Input keeps arriving during the pause, so a button released meanwhile is seen. A
  // wait that sees nothing ends the pause: it ran out, or a signal cut it short.
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || !PumpInput(static_cast<int>(left.count()))) break;
  }
}

}  // namespace kova::platform
