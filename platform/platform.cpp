#include "platform/platform.h"

#include <chrono>

#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/printer.h"
#include "platform/process_end.h"
#include "platform/video.h"

namespace kova::platform {

namespace {
Presenter* presenter = nullptr;

enum class Phase { UserScreen, TextScreen, Left };
Phase phase = Phase::UserScreen;

// What the device was last shown, so a flush point with nothing new costs nothing.
struct Shown {
  std::uint64_t generation = ~0ull;
  int row = 0, col = 0;
  CursorShape shape = CursorShape::Normal;
  bool operator==(const Shown&) const = default;
};
Shown shown;

using Clock = std::chrono::steady_clock;
Clock::time_point lastFlush;
constexpr auto LongWorkFlushInterval = std::chrono::milliseconds(30);

Shown ShownBy(const Frame& frame) {
  return {frame.generation, frame.cursorRow, frame.cursorCol, frame.cursorShape};
}
Shown Now() { return ShownBy(CurrentConsole().View()); }
}  // namespace

void StartPlatform(Presenter& device) {
  ResetConsole();
  // The handlers go in before the device is taken, so that nothing the device sets up
  // for itself replaces them and no moment is left without them.
  InstallProcessEndHandlers();
  presenter = &device;
  phase = Phase::UserScreen;
  Presenter::StartInfo info = device.Start();
  CurrentConsole().Reset(info.cursorRow, info.cursorCol, info.colourDisplay, info.screenRows);
  ResetKeyboard();
  ResetMouse(info.mousePresent);
  ResetHeap();
  ClosePrinterStream();
  // The screen starts as blanks, so nothing needs showing yet.
  shown = Now();
  lastFlush = Clock::now();
}

Presenter& CurrentPresenter() { return *presenter; }
bool PlatformStarted() { return presenter != nullptr; }

void SoundBell() {
  // Console output: a pending Ctrl-Break ends the process here, as for any other.
  ServeBreak();
  if (presenter == nullptr || phase == Phase::Left) return;
  // What the bell is about is on the screen when it sounds.
  FlushNow();
  presenter->Bell();
}

void FlushNow() {
  if (presenter == nullptr || phase == Phase::Left) return;
  lastFlush = Clock::now();
  const Frame frame = CurrentConsole().View();
  const Shown current = ShownBy(frame);
  if (current == shown) return;
  presenter->Flush(frame);
  shown = current;
}

void FlushIfDue() {
  if (presenter == nullptr || Clock::now() - lastFlush < LongWorkFlushInterval) return;
  if (presenter->InputPending()) {
    // Asked again an interval later, not at every call of the long work.
    lastFlush = Clock::now();
    return;
  }
  FlushNow();
}

void FlushBeforeWait() {
  if (presenter == nullptr || presenter->InputPending()) return;
  FlushNow();
}

void EnterTextScreen() {
  if (presenter == nullptr || phase != Phase::UserScreen) return;
  const Frame frame = CurrentConsole().View();
  presenter->EnterTextScreen(frame);
  phase = Phase::TextScreen;
  shown = ShownBy(frame);
}

void LeaveTextScreen() {
  if (presenter == nullptr || phase != Phase::TextScreen) return;
  presenter->LeaveTextScreen();
  phase = Phase::Left;
}

bool TextScreenUp() { return phase == Phase::TextScreen; }

}  // namespace kova::platform
