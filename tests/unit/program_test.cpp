#include "shell/program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "index/index_file.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/process_end.h"
#include "platform/video.h"
#include "session/message_line.h"
#include "session/session.h"
#include "tests/unit/headless.h"

namespace kova {
namespace {

std::string RowOf(const std::array<std::uint8_t, 4000>& screen, int row, bool attrs = false) {
  std::string out;
  for (int col = 1; col <= 80; ++col) {
    const auto cell = static_cast<std::size_t>(platform::CellOffset(row, col));
    out.push_back(static_cast<char>(screen[cell + attrs]));
  }
  return out;
}

const std::string ShownBanner = "KOVA Newsletter Viewer v1.0 | Written by the KOVA developers";
const std::string LightGreyRow = [] {
  std::string attrs;
  for (int col = 1; col <= 80; ++col) attrs += "07";
  return attrs;
}();
const std::string Index = "10,5\r\n\r\nHeader\r\n^Hello reader\r\nA.TXT;First\r\n";

// The whole program on the headless device, from start-up to the end of the process.
class RunFromRow : public testing::IssueDirTest, public ::testing::WithParamInterface<int> {
 protected:
  RunFromRow() : IssueDirTest(GetParam()) {}
};

TEST_P(RunFromRow, BannerAboveTheCursorAndUserScreenBackAfterEscape) {
  const int bannerRow = GetParam() >= 2 ? GetParam() - 1 : 1;
  WriteFile("KOVA.DAT", Index);
  device.PushKey('x');  // not Escape: the menu step goes on waiting
  device.PushKey(27);
  EXPECT_EQ(ExitCodeOf([] { shell::RunKova(platform::DirectorySource(), "."); }), 0);

  // While the program waited, it showed its own screen: the user's copy and the welcome bar.
  EXPECT_EQ(RowOf(device.shown, bannerRow), ShownBanner + std::string(20, ' '));
  EXPECT_EQ(RowOf(device.shown, 25), "Hello reader" + std::string(63, ' ') + "4092k");
  // At the end the copy of the user's screen is back: blank but for the banner.
  for (int row = 1; row <= 25; ++row) {
    std::string expected =
        row == bannerRow ? ShownBanner + std::string(20, ' ') : std::string(80, ' ');
    EXPECT_EQ(RowText(row), expected) << "row " << row;
    if (row != bannerRow) {
      EXPECT_EQ(RowAttrs(row), LightGreyRow) << "row " << row;
    }
  }
  EXPECT_FALSE(device.textScreenUp);
  EXPECT_EQ(platform::CurrentCursorShape(), platform::CursorShape::Normal);
  EXPECT_EQ(platform::ConsoleAttribute(), 0x07);
  EXPECT_EQ(device.Pending(), 0u);
}

INSTANTIATE_TEST_SUITE_P(CursorRows, RunFromRow, ::testing::Values(1, 2, 10, 25));

using ProgramRun = testing::IssueDirTest;

TEST_F(ProgramRun, TitleImageBehindTheWelcomeBar) {
  std::array<std::uint8_t, 4000> image;
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i % 251);
  WriteFile("TITLE.BIN", std::string(image.begin(), image.end()));
  WriteFile("KOVA.DAT", "10,5\r\nTITLE.BIN\r\nHeader\r\nWelcome\r\n");
  device.PushKey(27);
  EXPECT_EQ(ExitCodeOf([] { shell::RunKova(platform::DirectorySource(), "."); }), 0);
  // The one-item menu at (10, 5) covers rows 5 to 7; the image shows everywhere else.
  EXPECT_EQ(std::memcmp(device.shown.data(), image.data(), 4 * 160), 0);
  EXPECT_EQ(std::memcmp(device.shown.data() + 7 * 160, image.data() + 7 * 160, 17 * 160), 0);
  EXPECT_EQ(RowOf(device.shown, 25), "Welcome" + std::string(68, ' ') + "4088k");
}

// A run that ended in the viewer (the printer was missing) leaves blocks and settings behind;
// the reset gives every block back and forgets them, so the next run starts as a new process.
TEST_F(ProgramRun, ResetForgetsARunThatEndedInTheViewer) {
  WriteFile("TITLE.BIN", std::string(4000, 'T'));
  WriteFile("KOVA.DAT", "10,5\r\nTITLE.BIN\r\nHeader\r\nWelcome\r\nA.TXT;First\r\n");
  WriteFile("A.TXT", "one\r\ntwo\r\nthree\r\n");
  device.PushKey(platform::KeyEnter);
  device.PushKey('P');
  EXPECT_EQ(ExitCodeOf([] { shell::RunKova(platform::DirectorySource(), "."); }), 152);
  // The run's session (the screen images) and the viewer's state (its lines) went as the
  // end unwound them: every block is back, and nothing of the run is left for the next.
  ASSERT_EQ(platform::HeapFreeTotal(), platform::HeapBudget) << "a block was not given back";

  // And the program runs again from the start: the user's screen is taken afresh.
  platform::StartPlatform(device);
  device.PushKey(platform::KeyEscape);
  EXPECT_EQ(ExitCodeOf([] { shell::RunKova(platform::DirectorySource(), "."); }), 0);
  EXPECT_FALSE(device.textScreenUp);
  EXPECT_EQ(RowOf(device.shown, 25), "Welcome" + std::string(68, ' ') + "4088k");
}

TEST_F(ProgramRun, MissingIndexEndsWithFive) {
  EXPECT_EQ(ExitCodeOf([] { shell::RunKova(platform::DirectorySource(), "."); }), 5);
  EXPECT_EQ(platform::HeldConsoleText().substr(0, 54),
            "The required data file, KOVA.DAT, could not be found.\n");
}

TEST_F(ProgramRun, CtrlBreakEndsAtTheNextKeyRead) {
  WriteFile("KOVA.DAT", Index);
  device.PushKey('x');
  std::raise(SIGINT);
  EXPECT_EQ(ExitCodeOf([] { shell::RunKova(platform::DirectorySource(), "."); }), 255);
  EXPECT_EQ(platform::HeldConsoleText(), "^C\n");
  EXPECT_EQ(device.Pending(), 1u) << "the waiting key is never read";
}

}  // namespace
}  // namespace kova
