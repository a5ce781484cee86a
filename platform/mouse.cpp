#include "platform/mouse.h"

#include <algorithm>

#include "platform/platform.h"
#include "platform/video.h"

namespace kova::platform {

namespace {
constexpr int Buttons = 3;

struct ButtonLog {
  std::uint16_t count = 0;
  std::uint16_t col = 0;
  std::uint16_t row = 0;
};

struct MouseDriver {
  std::uint64_t reports = 0;
  bool present = false;
  bool eventsOn = false;
  bool visible = false;
  bool held[Buttons] = {};
  // Held since before the last ForgetMouseButtons: that reader never saw the press, so the
  // button is not held for it and its release is no click; a new press makes it its own.
  bool foreign[Buttons] = {};
  ButtonLog presses[Buttons];
  ButtonLog releases[Buttons];
};

// The program has one mouse, as the PC it stands for had one: the device's reports come in
// from any wait, and readers at every depth take the presses and releases they are owed.
// StartPlatform sets it up afresh for the device it starts on (ResetMouse).
MouseDriver mouse;

bool Take(ButtonLog* log, int button, std::uint16_t& count, std::uint16_t& col,
          std::uint16_t& row) {
  if (!mouse.present || button < 1 || button > Buttons) return false;
  ButtonLog& entry = log[button - 1];
  if (entry.count == 0) return false;
  count = entry.count;
  col = entry.col;
  row = entry.row;
  entry.count = 0;
  return true;
}

// A cell past the tallest screen is off every screen; nearer cells keep their place.
std::uint16_t CellNumber(int v) {
  return static_cast<std::uint16_t>(std::clamp(v, 0, MaxScreenRows + 1));
}
}  // namespace

bool MousePresent() { return mouse.present; }

void StartMouseEvents() {
  if (!mouse.present || mouse.eventsOn) return;
  CurrentPresenter().StartMouseReports();
  mouse.eventsOn = true;
}

void ShowMouse() { mouse.visible = mouse.present; }
void HideMouse() { mouse.visible = false; }
bool MouseVisible() { return mouse.visible; }

bool MouseButtonDown() {
  for (int b = 1; b <= Buttons; ++b)
    if (MouseButtonHeld(b)) return true;
  return false;
}

bool MouseButtonHeld(int button) {
  return mouse.eventsOn && button >= 1 && button <= Buttons && mouse.held[button - 1] &&
         !mouse.foreign[button - 1];
}

bool TakeMousePress(int button, std::uint16_t& count, std::uint16_t& col, std::uint16_t& row) {
  return Take(mouse.presses, button, count, col, row);
}

bool TakeMouseRelease(int button, std::uint16_t& count, std::uint16_t& col, std::uint16_t& row) {
  return Take(mouse.releases, button, count, col, row);
}

void ForgetMouseButtons() {
  for (int b = 0; b < Buttons; ++b) {
    mouse.presses[b] = {};
    mouse.releases[b] = {};
    mouse.foreign[b] = mouse.held[b];
  }
}

std::uint64_t MouseReportCount() { return mouse.reports; }

void NoteMouseEvent(const InputEvent& event) {
  if (!mouse.eventsOn || event.button < 1 || event.button > Buttons) return;
  int b = event.button - 1;
  ++mouse.reports;
  mouse.held[b] = event.pressed;
  const bool ownRelease = event.pressed || !mouse.foreign[b];
  mouse.foreign[b] = false;
  if (!ownRelease) return;
  ButtonLog& entry = event.pressed ? mouse.presses[b] : mouse.releases[b];
  if (entry.count < 0xFFFF) ++entry.count;
  entry.col = CellNumber(event.col);
  entry.row = CellNumber(event.row);
}

void NoteFocusOut() {
  if (!MouseButtonDown()) return;
  // A waiter on the held state hears of it like a report.
  ++mouse.reports;
  for (bool& h : mouse.held) h = false;
  for (bool& f : mouse.foreign) f = false;
}

void ResetMouse(bool isPresent) {
  mouse = MouseDriver{};
  mouse.present = isPresent;
}

}  // namespace kova::platform
