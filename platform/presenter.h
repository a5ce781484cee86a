// The device behind the text screen: a real terminal, or the scripted headless one of
// the tests. The platform's services talk to exactly one presenter.
#pragma once

#include <cstdint>

#include "platform/video.h"

namespace kova::platform {

// One input report, already in PC terms.
struct InputEvent {
  // FocusOut: the window lost the focus. A release may never come after it (the pointer
  // left with a button down), so every button counts as let go; it carries no fields.
  // Resize: the device is `row` rows tall from now on.
  enum class Kind : std::uint8_t { Key, MouseButton, FocusOut, Resize };
  Kind kind = Kind::Key;
  // Key: `ch` is the character (1..255); an extended key has `ch` 0 and its `scan` code.
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  // MouseButton: 1 left, 2 right, 3 middle; pressed or released at cell (col, row), from 1.
  std::uint8_t button = 0;
  bool pressed = false;
  int col = 0;
  int row = 0;
};

class Presenter {
 public:
  virtual ~Presenter() = default;

  // Takes the device. Fills the cursor's start position within the 25-row screen image
  // (the row the banner is painted above), the device's height in rows, and says whether a
  // colour display and a mouse are there. Draws nothing.
  struct StartInfo {
    int cursorRow = 25;
    int cursorCol = 1;
    int screenRows = 25;
    bool colourDisplay = true;
    bool mousePresent = false;
  };
  virtual StartInfo Start() = 0;

  // A flush point: `frame`, the console's cells and virtual cursor, is shown on the device.
  // Before EnterTextScreen only cells that differ from the initial blank screen are
  // drawn, on the user's own screen. The frame is only valid during the call: a device that
  // draws again on its own (after a resize, after a stop) draws the last frame it was given.
  virtual void Flush(const Frame& frame) = 0;

  // Switches from the user's screen to the program's text screen, which shows `frame`, and
  // back. Leaving puts the user's screen back exactly as the device kept it.
  virtual void EnterTextScreen(const Frame& frame) = 0;
  virtual void LeaveTextScreen() = 0;

  // Waits at most `timeoutMs` (negative: without limit) for one input report. False when
  // none came, or the wait was cut short by a signal.
  virtual bool WaitInput(int timeoutMs, InputEvent& event) = 0;

  // True when input has come in that WaitInput would give at once: what is shown now
  // would only be replaced by what that input does, so a flush may wait for it.
  virtual bool InputPending() { return false; }

  // Sounds the bell at once; nothing is drawn and the cursor does not move. A device
  // without one does nothing.
  virtual void Bell() {}

  // Starts the device's mouse event reports; only called when a mouse is present.
  virtual void StartMouseReports() = 0;

  // A child process (a printer command) is about to start, and has ended: while it runs,
  // the device is without the modes only this program asked it for. A device without such
  // modes does nothing.
  virtual void ChildStarting() {}
  virtual void ChildEnded() {}

  // Puts the device back as it was before Start: normal screen, cursor shown, mouse
  // reports off, input modes restored. Safe to call more than once.
  virtual void Shutdown() = 0;

  // The same from a signal handler: async-signal-safe, no allocation, no locks.
  virtual void EmergencyRestore() noexcept = 0;
};

}  // namespace kova::platform
