// A held scroll whose release never comes (the pointer left the window, a report was lost)
// must still end: at a key, which is then served, and at a focus-out.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/process_end.h"
#include "tests/unit/viewer_fixture.h"
#include "viewer/article_viewer.h"

namespace kova {
namespace {

namespace scan = platform::scan;

// The viewer on 100 numbered lines, with the mouse's reports on.
class HeldScroll : public testing::ArticleTest {
 protected:
  HeldScroll() : ArticleTest(true) {}
  void SetUp() override {
    ArticleTest::SetUp();
    platform::StartMouseEvents();
    WriteNumberedArticle(100);
  }
  static int TopLineShown() {
    const std::string text = RowText(24);
    return text.rfind("Line ", 0) == 0 ? std::stoi(text.substr(5, 4)) - 24 : -1;
  }
  // A press with no release, `idles` pauses that see nothing, then `keys` (a 0 is
  // followed by a scan code, as the keyboard gives them).
  void LostRelease(int row, int idles, const std::vector<std::uint8_t>& keys) {
    device.PushMouse(1, true, 40, row);
    device.PushIdle(idles);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == 0 && i + 1 < keys.size())
        device.PushScan(keys[++i]);
      else
        device.PushKey(keys[i]);
    }
  }
};

// Without the key ending the scroll, each of these runs the script dry and aborts.
TEST_F(HeldScroll, AKeyEndsTheScrollAndIsServed) {
  const std::uint8_t esc = platform::KeyEscape;
  const struct {
    const char* name;
    int row;
    int idles;
    std::vector<std::uint8_t> keys;  // the viewer must end on the last
    int top;
  } cases[] = {
      // A line at once and one a pause, then the key's own move.
      {"down, then Down", 24, 2, {0, scan::Down, esc}, 4},
      {"down, then PgDn", 24, 0, {0, scan::PageDown, esc}, 25},
      {"down, then a letter that does nothing", 24, 1, {'x', esc}, 2},
      {"up, then Down", 1, 3, {0, scan::Down, esc}, 45},
      // Escape is served as usual: the viewer is left at once.
      {"down, then Escape", 24, 4, {esc}, 5},
      {"up, then Escape", 1, 0, {esc}, 47},
  };
  for (const auto& c : cases) {
    if (c.row == 1) {
      device.PushScan(scan::PageDown);
      device.PushScan(scan::PageDown);
    }
    LostRelease(c.row, c.idles, c.keys);
    const std::size_t before = platform::HeapFreeTotal();
    View();
    EXPECT_EQ(TopLineShown(), c.top) << c.name;
    EXPECT_EQ(device.Pending(), 0u) << c.name;
    EXPECT_EQ(platform::HeapFreeTotal(), before) << c.name << ": the lines were not given back";
    // The button still counts as held; the next case starts with it let go.
    EXPECT_TRUE(platform::MouseButtonDown()) << c.name;
    device.PushMouse(1, false, 40, c.row);
    platform::KeyWaiting();
    ASSERT_FALSE(platform::MouseButtonDown()) << c.name;
  }
}

TEST_F(HeldScroll, AFocusOutEndsTheScroll) {
  // Two lines, then the focus-out in the second pause; the idles after it would each
  // scroll a line more if the button still counted as held.
  device.PushMouse(1, true, 40, 24);
  device.PushIdle(1);
  device.PushFocusOut();
  device.PushIdle(3);
  device.PushKey(platform::KeyEscape);
  View();
  EXPECT_EQ(TopLineShown(), 2);
  EXPECT_EQ(device.Pending(), 0u);
}

TEST_F(HeldScroll, CtrlBreakEndsTheScrollAndTheProcess) {
  // The break comes with the second pause: the scroll stops for it and the key read
  // that follows serves it.
  class BreakOnSecondWait : public testing::WatchedDevice {
   public:
    using WatchedDevice::WatchedDevice;
    bool WaitInput(int timeoutMs, platform::InputEvent& event) override {
      if (++waits_ == 2) std::raise(SIGINT);
      return WatchedDevice::WaitInput(timeoutMs, event);
    }

   private:
    int waits_ = 0;
  };
  BreakOnSecondWait watched(device);
  platform::StartPlatform(watched);
  platform::StartMouseEvents();
  device.PushMouse(1, true, 40, 24);
  device.PushIdle(1);
  EXPECT_EQ(ExitCodeOf([this] { View(); }), 255);
  EXPECT_EQ(platform::HeldConsoleText(), "^C\n");
  EXPECT_EQ(TopLineShown(), 1);
  EXPECT_EQ(platform::HeapFreeTotal(), platform::HeapBudget) << "the lines outlived the viewer";
  platform::StartPlatform(device);  // not left on the watcher, which goes now
}

// The mouse state after a focus-out: nothing held, and no release to take, so a list
// that acts on releases makes no click where the pointer last was.
TEST_F(HeldScroll, AFocusOutLetsGoOfEveryButtonWithoutAClick) {
  device.PushMouse(1, true, 10, 5);
  device.PushMouse(2, true, 10, 5);
  device.PushFocusOut();
  device.PushMouse(3, true, 20, 6);
  for (int i = 0; i < 3; ++i) platform::KeyWaiting();
  EXPECT_FALSE(platform::MouseButtonDown());
  for (int button = 1; button <= 3; ++button) {
    std::uint16_t count = 0, col = 0, row = 0;
    EXPECT_FALSE(platform::TakeMouseRelease(button, count, col, row)) << button;
  }
  const std::uint64_t reports = platform::MouseReportCount();
  // A button pressed afterwards is held and released as usual.
  platform::KeyWaiting();
  EXPECT_TRUE(platform::MouseButtonHeld(3));
  EXPECT_EQ(platform::MouseReportCount(), reports + 1);
  device.PushFocusOut();
  device.PushFocusOut();
  platform::KeyWaiting();
  platform::KeyWaiting();
  EXPECT_FALSE(platform::MouseButtonDown());
  EXPECT_EQ(platform::MouseReportCount(), reports + 2) << "a focus-out with none held is news";
}

}  // namespace
}  // namespace kova
