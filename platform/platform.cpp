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
enum class Phase { UserScreen, TextScreen, Left };

// What the device was last shown, so a flush point with nothing new costs nothing.
struct Shown {
  std::uint64_t generation = ~0ull;
  int row = 0, col = 0;
  CursorShape shape = CursorShape::Normal;
  bool operator==(const Shown&) const = default;
};

using Clock = std::chrono::steady_clock;
constexpr auto LongWorkFlushInterval = std::chrono::milliseconds(30);

struct PlatformLink {
  Presenter* presenter = nullptr;
  Phase phase = Phase::UserScreen;
  Shown shown;
  Clock::time_point lastFlush;
};

// The device the program runs on: one, as the PC it stands for had one screen, and every
// flush point at every depth hands it the console's frame. An ending signal's handler
// reaches the presenter too (CurrentPresenter) to put the terminal back, with no argument
// to carry it; it reads only the pointer, which StartPlatform alone writes. StartPlatform
// links the device and starts the phase and the flush record afresh.
PlatformLink link;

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
  link.presenter = &device;
  link.phase = Phase::UserScreen;
  Presenter::StartInfo info = device.Start();
  CurrentConsole().Reset(info.cursorRow, info.cursorCol, info.colourDisplay, info.screenRows);
  ResetKeyboard();
  ResetMouse(info.mousePresent);
  ResetHeap();
  ClosePrinterStream();
  // The screen starts as blanks, so nothing needs showing yet.
  link.shown = Now();
  link.lastFlush = Clock::now();
}

Presenter& CurrentPresenter() { return *link.presenter; }
bool PlatformStarted() { return link.presenter != nullptr; }

void SoundBell() {
  // Console output: a pending Ctrl-Break ends the process here, as for any other.
  ServeBreak();
  if (link.presenter == nullptr || link.phase == Phase::Left) return;
  // What the bell is about is on the screen when it sounds.
  FlushNow();
  link.presenter->Bell();
}

void FlushNow() {
  if (link.presenter == nullptr || link.phase == Phase::Left) return;
  link.lastFlush = Clock::now();
  const Frame frame = CurrentConsole().View();
  const Shown current = ShownBy(frame);
  if (current == link.shown) return;
  link.presenter->Flush(frame);
  link.shown = current;
}

void FlushIfDue() {
  if (link.presenter == nullptr || Clock::now() - link.lastFlush < LongWorkFlushInterval) return;
  if (link.presenter->InputPending()) {
    // Asked again an interval later, not at every call of the long work.
    link.lastFlush = Clock::now();
    return;
  }
  FlushNow();
}

void FlushBeforeWait() {
  if (link.presenter == nullptr || link.presenter->InputPending()) return;
  FlushNow();
}

void EnterTextScreen() {
  if (link.presenter == nullptr || link.phase != Phase::UserScreen) return;
  const Frame frame = CurrentConsole().View();
  link.presenter->EnterTextScreen(frame);
  link.phase = Phase::TextScreen;
  link.shown = ShownBy(frame);
}

void LeaveTextScreen() {
  if (link.presenter == nullptr || link.phase != Phase::TextScreen) return;
  link.presenter->LeaveTextScreen();
  link.phase = Phase::Left;
}

bool TextScreenUp() { return link.phase == Phase::TextScreen; }

}  // namespace kova::platform
