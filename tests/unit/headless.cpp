/*
 * Puts a test on a scripted device in place of a terminal: set-up starts the platform on it and
 * makes the end of the process throw, so ExitCodeOf can catch the exit code. The row readers turn
 * video memory into strings, and KeySnapshots keeps a copy of it for each key. The directory
 * fixture adds a temporary current directory and puts the previous one back before deleting its
 * own.
 */
#include "tests/unit/headless.h"

#include <algorithm>
#include <fstream>

#include "platform/platform.h"
#include "platform/process_end.h"
#include "platform/video.h"

namespace kova::testing {

void HeadlessTest::SetUp() {
  // Tests share one process: each starts the platform afresh, as a new process has it; the
  // rest of a run's state is the test's own Session.
  platform::StartPlatform(device);
  platform::SetProcessEndHook([](int code) { throw ProcessEnded{code}; });
}

bool KeySnapshots::WaitInput(int timeoutMs, platform::InputEvent& event) {
  const bool got = device_.WaitInput(timeoutMs, event);
  if (got && event.kind == platform::InputEvent::Kind::Key) {
    Screen screen;
    // Copied before the caller gets the key, so the snapshot shows the screen the key was taken
    // on, not its effect.
    std::copy_n(platform::CurrentConsole().Memory().begin(), screen.size(), screen.begin());
    atKey.push_back(screen);
  }
  return got;
}

int HeadlessTest::ExitCodeOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProcessEnded& ended) {
    return ended.code;
  }
  ADD_FAILURE() << "the process did not end";
  return -1;
}

std::string HeadlessTest::RowText(int row) {
  std::string text;
  for (int col = 1; col <= platform::ScreenColumns; ++col)
    text.push_back(static_cast<char>(platform::CellChar(row, col)));
  return text;
}

std::string HeadlessTest::RowAttrs(int row) {
  static constexpr char HexDigits[] = "0123456789ABCDEF";
  std::string attrs;
  for (int col = 1; col <= platform::ScreenColumns; ++col) {
    std::uint8_t a = platform::CellAttr(row, col);
    // High digit first: 0x1F becomes 1F, so column 3 is at offset 4.
    attrs.push_back(HexDigits[a >> 4]);
    attrs.push_back(HexDigits[a & 15]);
  }
  return attrs;
}

void IssueDirTest::SetUp() {
  HeadlessTest::SetUp();
  previousDir = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "kova-test-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  dir = pattern;
  std::filesystem::current_path(dir);
}

void IssueDirTest::TearDown() {
  std::filesystem::current_path(previousDir);
  std::filesystem::remove_all(dir);
}

void IssueDirTest::WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(dir / name, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good()) << name;
}

}  // namespace kova::testing
