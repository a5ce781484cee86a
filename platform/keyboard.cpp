#include "platform/keyboard.h"

#include <chrono>
#include <deque>

#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/process_end.h"
#include "platform/video.h"

namespace kova::platform {

namespace {
// Bytes as the PC keyboard buffer holds them: a character, or 0 and a scan code.
std::deque<std::uint8_t> keyQueue;
// How long KeyWaiting lets the device wait before it answers "no".
constexpr int KeyPollMs = 5;
bool insertState = false;
// The mouse reports and screen heights WaitForInput has already answered for.
std::uint64_t mouseReportsSeen = 0;
ResizeWatch heightsSeen;
// Key checks that found nothing since input last came.
int missedChecks = 0;
}  // namespace

bool PumpInput(int timeoutMs) {
  InputEvent event;
  if (!CurrentPresenter().WaitInput(timeoutMs, event)) return false;
  missedChecks = 0;
  switch (event.kind) {
    case InputEvent::Kind::Key:
      keyQueue.push_back(event.ch);
      if (event.ch == 0) keyQueue.push_back(event.scan);
      break;
    case InputEvent::Kind::MouseButton: NoteMouseEvent(event); break;
    case InputEvent::Kind::FocusOut: NoteFocusOut(); break;
    case InputEvent::Kind::Resize: SetScreenRows(event.row); break;
  }
  return true;
}

void ResetKeyboard() {
  keyQueue.clear();
  insertState = false;
  mouseReportsSeen = 0;
  heightsSeen.Rearm();
  missedChecks = 0;
}

bool KeyboardInsertState() { return insertState; }
void SetKeyboardInsertState(bool on) { insertState = on; }

bool KeyWaiting() {
  if (BreakPending() || !keyQueue.empty()) return true;
  FlushBeforeWait();
  // Right after input the answer is given at once; only a check that keeps finding
  // nothing waits, so that a loop of checks does not spin.
  if (!PumpInput(missedChecks == 0 ? 0 : KeyPollMs)) ++missedChecks;
  return BreakPending() || !keyQueue.empty();
}

std::uint8_t ReadKeyChar() {
  for (;;) {
    ServeBreak();
    if (!keyQueue.empty()) {
      std::uint8_t ch = keyQueue.front();
      keyQueue.pop_front();
      return ch;
    }
    FlushBeforeWait();
    PumpInput(-1);
  }
}

bool HeldRepeatGoesOn() { return MouseButtonDown() && !BreakPending() && keyQueue.empty(); }

void WaitForInput() {
  // A mouse report or a new screen height that came in since the last wait is news for the
  // waiter, even when a key-polling call took it in.
  const bool resized = heightsSeen.Changed();
  if (!resized && !BreakPending() && keyQueue.empty() && MouseReportCount() == mouseReportsSeen) {
    FlushBeforeWait();
    PumpInput(-1);
    heightsSeen.Rearm();
  }
  mouseReportsSeen = MouseReportCount();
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
