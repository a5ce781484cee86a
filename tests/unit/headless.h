// Test fixtures: the platform on the headless presenter, and an issue directory.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless_presenter.h"
#include "platform/video.h"
#include "session/session.h"

namespace kova::testing {

// Thrown by the process-end hook, so a test gets control back where the program would
// have ended.
struct ProcessEnded {
  int code;
};

// Passes every call on to a scripted device; a test overrides the calls it watches and
// starts the platform on it.
class WatchedDevice : public platform::Presenter {
 public:
  explicit WatchedDevice(platform::HeadlessPresenter& device) : device_(device) {}
  StartInfo Start() override { return device_.Start(); }
  void Flush(const platform::Frame& frame) override { device_.Flush(frame); }
  void EnterTextScreen(const platform::Frame& frame) override { device_.EnterTextScreen(frame); }
  void LeaveTextScreen() override { device_.LeaveTextScreen(); }
  bool WaitInput(int timeoutMs, platform::InputEvent& event) override {
    return device_.WaitInput(timeoutMs, event);
  }
  bool InputPending() override { return device_.InputPending(); }
  void Bell() override { device_.Bell(); }
  void StartMouseReports() override { device_.StartMouseReports(); }
  void Shutdown() override { device_.Shutdown(); }
  void EmergencyRestore() noexcept override {}

 protected:
  platform::HeadlessPresenter& device_;
};

// Video memory as it stood each time a key was taken from the device.
class KeySnapshots final : public WatchedDevice {
 public:
  using Screen = std::array<std::uint8_t, platform::ScreenImageBytes>;
  using WatchedDevice::WatchedDevice;
  bool WaitInput(int timeoutMs, platform::InputEvent& event) override;
  std::vector<Screen> atKey;
};

class HeadlessTest : public ::testing::Test {
 protected:
  explicit HeadlessTest(int cursorRow = 25, bool mouse = false) : device(cursorRow, 1, mouse) {}
  // A test may change the screen's height; the tests after it, headless or not, get the
  // 25 rows a new process has.
  ~HeadlessTest() override { platform::SetScreenRows(platform::TextRows); }
  void SetUp() override;

  // Runs `body` and gives the exit code it ended the process with; fails the test when
  // it returned instead.
  int ExitCodeOf(const std::function<void()>& body);

  // The characters of a screen row, and its attributes as two hex digits a cell.
  static std::string RowText(int row);
  static std::string RowAttrs(int row);

  platform::HeadlessPresenter device;
  // The run the test drives: a fresh one each test, as a process starts it.
  session::Session run;
};

// A fresh directory, made the current one for the test.
class IssueDirTest : public HeadlessTest {
 protected:
  explicit IssueDirTest(int cursorRow = 25, bool mouse = false) : HeadlessTest(cursorRow, mouse) {}
  void SetUp() override;
  void TearDown() override;
  void WriteFile(const std::string& name, const std::string& bytes);

  std::filesystem::path dir;
  std::filesystem::path previousDir;
};

}  // namespace kova::testing
