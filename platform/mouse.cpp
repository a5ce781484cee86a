#include "platform/mouse.h"

#include "platform/platform.h"

namespace kova::platform {

namespace {
constexpr int Buttons = 3;

struct ButtonLog {
  std::uint16_t count = 0;
  std::uint8_t col = 0;
  std::uint8_t row = 0;
};

std::uint64_t reports = 0;
bool present = false;
bool eventsOn = false;
bool visible = false;
bool held[Buttons] = {};
ButtonLog presses[Buttons];
ButtonLog releases[Buttons];

bool Take(ButtonLog* log, int button, std::uint16_t& count, std::uint8_t& col, std::uint8_t& row) {
  if (!present || button < 1 || button > Buttons) return false;
  ButtonLog& entry = log[button - 1];
  if (entry.count == 0) return false;
  count = entry.count;
  col = entry.col;
  row = entry.row;
  entry.count = 0;
  return true;
}

std::uint8_t CellByte(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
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
  if (!eventsOn) return false;
  for (bool h : held)
    if (h) return true;
  return false;
}

bool MouseButtonHeld(int button) {
  return eventsOn && button >= 1 && button <= Buttons && held[button - 1];
}

bool TakeMousePress(int button, std::uint16_t& count, std::uint8_t& col, std::uint8_t& row) {
  return Take(presses, button, count, col, row);
}

bool TakeMouseRelease(int button, std::uint16_t& count, std::uint8_t& col, std::uint8_t& row) {
  return Take(releases, button, count, col, row);
}

void ForgetMouseButtons() {
  for (int b = 0; b < Buttons; ++b) {
    presses[b] = {};
    releases[b] = {};
  }
}

std::uint64_t MouseReportCount() { return reports; }

void NoteMouseEvent(const InputEvent& event) {
  if (!eventsOn || event.button < 1 || event.button > Buttons) return;
  int b = event.button - 1;
  ++reports;
  held[b] = event.pressed;
  ButtonLog& entry = event.pressed ? presses[b] : releases[b];
  if (entry.count < 0xFFFF) ++entry.count;
  entry.col = CellByte(event.col);
  entry.row = CellByte(event.row);
}

void NoteFocusOut() {
  if (!MouseButtonDown()) return;
  // A waiter on the held state hears of it like a report.
  ++reports;
  for (bool& h : held) h = false;
}

void ResetMouse(bool isPresent) {
  present = isPresent;
  reports = 0;
  eventsOn = false;
  visible = false;
  for (int b = 0; b < Buttons; ++b) {
    held[b] = false;
    presses[b] = {};
    releases[b] = {};
  }
}

}  // namespace kova::platform
