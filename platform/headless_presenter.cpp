/*
 * Plays back a queue of scripted input and records what is drawn, with no real screen. The Push
 * calls append entries, WaitInput takes them from the front one per call, and Flush keeps a copy
 * of the last frame for inspection. A wait that the script can no longer answer ends the process,
 * so a program stuck asking for input does not hang.
 */
#include "platform/headless_presenter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kova::platform {

namespace {
// Timed waits in a row with an empty script before the script counts as run out.
constexpr long EmptyWaitLimit = 100000;
}  // namespace

HeadlessPresenter::HeadlessPresenter(int cursorRow, int cursorCol, bool mouse, bool colour) {
  info_.cursorRow = cursorRow;
  info_.cursorCol = cursorCol;
  info_.mousePresent = mouse;
  info_.colourDisplay = colour;
}

void HeadlessPresenter::PushKey(std::uint8_t ch) {
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.ch = ch;
  script_.push_back({e, false});
}

void HeadlessPresenter::PushScan(std::uint8_t scan) {
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.scan = scan;
  script_.push_back({e, false});
}

void HeadlessPresenter::PushMouse(int button, bool pressed, int col, int row) {
  InputEvent e;
  e.kind = InputEvent::Kind::MouseButton;
  e.button = static_cast<std::uint8_t>(button);
  e.pressed = pressed;
  e.col = col;
  e.row = row;
  script_.push_back({e, false});
}

void HeadlessPresenter::PushClick(int button, int col, int row) {
  PushMouse(button, true, col, row);
  PushMouse(button, false, col, row);
}

void HeadlessPresenter::PushFocusOut() {
  InputEvent e;
  e.kind = InputEvent::Kind::FocusOut;
  script_.push_back({e, false});
}

void HeadlessPresenter::PushIdle(int waits) {
  // Each idle entry makes one WaitInput return false as if its time had run out, without any real
  // waiting.
  for (int i = 0; i < waits; ++i) script_.push_back({InputEvent{}, true});
}

void HeadlessPresenter::PushResize(int rows) {
  InputEvent e;
  e.kind = InputEvent::Kind::Resize;
  e.row = rows;
  script_.push_back({e, false});
}

Presenter::StartInfo HeadlessPresenter::Start() { return info_; }
void HeadlessPresenter::Flush(const Frame& frame) {
  ++flushes;
  shownScreen.assign(frame.cells.begin(), frame.cells.end());
  shown.fill(0);
  // shown has a size of its own: a smaller frame leaves zeros after its cells, a larger one is cut
  // off.
  std::copy_n(shownScreen.begin(), std::min(shown.size(), shownScreen.size()), shown.begin());
  shownCursor = frame.cursorShape;
}

bool HeadlessPresenter::InputPending() {
  // An idle entry at the front hides the keys behind it until WaitInput has taken it.
  return typeAhead && !script_.empty() && !script_.front().idle;
}
void HeadlessPresenter::EnterTextScreen(const Frame&) { textScreenUp = true; }
void HeadlessPresenter::LeaveTextScreen() { textScreenUp = false; }
void HeadlessPresenter::StartMouseReports() { mouseReportsOn = true; }
void HeadlessPresenter::Shutdown() {
  shutDown = true;
  textScreenUp = false;
}

bool HeadlessPresenter::WaitInput(int timeoutMs, InputEvent& event) {
  if (script_.empty()) {
    // A negative timeout waits without end, so it aborts at once. Timed waits are counted: after a
    // scripted entry, 100,000 in a row return false and the next aborts.
    if (timeoutMs < 0 || ++emptyWaits_ > EmptyWaitLimit) ScriptExhausted();
    return false;
  }
  emptyWaits_ = 0;
  Entry entry = script_.front();
  script_.pop_front();
  if (entry.idle) return false;
  event = entry.event;
  return true;
}

void HeadlessPresenter::ScriptExhausted() const {
  std::fputs(
      "headless presenter: the scripted input ran out while the program waited "
      "for more\n",
      stderr);
  std::abort();
}

}  // namespace kova::platform
