// A presenter without a terminal, for the tests: video memory only, input from a script.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/presenter.h"
#include "platform/video.h"

namespace kova::platform {

class HeadlessPresenter final : public Presenter {
 public:
  explicit HeadlessPresenter(int cursorRow = 25, int cursorCol = 1, bool mouse = false,
                             bool colour = true);

  // The script: keys, mouse and focus-out reports, taken in order.
  void PushKey(std::uint8_t ch);
  void PushScan(std::uint8_t scan);
  void PushMouse(int button, bool pressed, int col, int row);
  void PushClick(int button, int col, int row);  // press and release
  void PushFocusOut();
  // `waits` waits that see nothing, e.g. to keep a button held over several pauses.
  void PushIdle(int waits = 1);
  // The device is `rows` rows tall from then on.
  void PushResize(int rows);
  // The height Start gives; call before the platform starts.
  void SetStartRows(int rows) { info_.screenRows = rows; }
  // When true, a scripted key or report waiting to be taken counts as pending input, as
  // keys typed ahead on a slow line do.
  bool typeAhead = false;
  std::size_t Pending() const { return script_.size(); }

  // What happened on the device; `shown` is the first 25 rows of the last frame flushed
  // (zeros past a lower screen's), `shownScreen` all its rows.
  int flushes = 0;
  std::array<std::uint8_t, 4000> shown{};
  std::vector<std::uint8_t> shownScreen;
  CursorShape shownCursor = CursorShape::Normal;
  bool textScreenUp = false;
  bool mouseReportsOn = false;
  bool shutDown = false;
  int bells = 0;

  StartInfo Start() override;
  void Flush(const Frame& frame) override;
  void EnterTextScreen(const Frame& frame) override;
  void LeaveTextScreen() override;
  // A wait without limit on an empty script fails the test at once; so do very many
  // timed waits in a row with nothing to give, which only a loop waiting for input that
  // the script never supplies would make.
  bool WaitInput(int timeoutMs, InputEvent& event) override;
  bool InputPending() override;
  void Bell() override { ++bells; }
  void StartMouseReports() override;
  void Shutdown() override;
  void EmergencyRestore() noexcept override {}

 private:
  [[noreturn]] void ScriptExhausted() const;

  StartInfo info_;
  struct Entry {
    InputEvent event;
    bool idle;
  };
  std::deque<Entry> script_;
  long emptyWaits_ = 0;
};

}  // namespace kova::platform
