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

bool Take(ButtonLog* log, int button, std::uint16_t& count, std::uint16_t& col,
          std::uint16_t& row) {
  if (!present || button < 1 || button > Buttons) return false;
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

bool MousePresent() { return present; }

void StartMouseEvents() {
  if (!present || eventsOn) return;
  CurrentPresenter().StartMouseReports();
  eventsOn = true;
}

void ShowMouse() { visible = present; }
void HideMouse() { visible = false; }
bool MouseVisible() { return visible; }

bool MouseButtonDown() {
  for (int b = 1; b <= Buttons; ++b)
    if (MouseButtonHeld(b)) return true;
  return false;
}

bool MouseButtonHeld(int button) {
  return eventsOn && button >= 1 && button <= Buttons && held[button - 1] && !foreign[button - 1];
}

bool TakeMousePress(int button, std::uint16_t& count, std::uint16_t& col, std::uint16_t& row) {
  return Take(presses, button, count, col, row);
}

bool TakeMouseRelease(int button, std::uint16_t& count, std::uint16_t& col, std::uint16_t& row) {
  return Take(releases, button, count, col, row);
}

void ForgetMouseButtons() {
  for (int b = 0; b < Buttons; ++b) {
    presses[b] = {};
    releases[b] = {};
    foreign[b] = held[b];
  }
}

std::uint64_t MouseReportCount() { return reports; }

void NoteMouseEvent(const InputEvent& event) {
  if (!eventsOn || event.button < 1 || event.button > Buttons) return;
  int b = event.button - 1;
  ++reports;
  held[b] = event.pressed;
  const bool ownRelease = event.pressed || !foreign[b];
  foreign[b] = false;
  if (!ownRelease) return;
  ButtonLog& entry = event.pressed ? presses[b] : releases[b];
  if (entry.count < 0xFFFF) ++entry.count;
  entry.col = CellNumber(event.col);
  entry.row = CellNumber(event.row);
}

void NoteFocusOut() {
  if (!MouseButtonDown()) return;
  // A waiter on the held state hears of it like a report.
  ++reports;
  for (bool& h : held) h = false;
  for (bool& f : foreign) f = false;
}

void ResetMouse(bool isPresent) {
  present = isPresent;
  reports = 0;
  eventsOn = false;
  visible = false;
  for (int b = 0; b < Buttons; ++b) {
    held[b] = false;
    foreign[b] = false;
    presses[b] = {};
    releases[b] = {};
  }
}

}  // namespace kova::platform
