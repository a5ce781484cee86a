#include "viewer/article_viewer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "tests/unit/viewer_fixture.h"
#include "viewer/scroll_rules.h"

namespace kova {
namespace {

namespace scan = platform::scan;
using viewer::LineNumber;

class Viewer : public testing::ArticleTest {
 protected:
  explicit Viewer(bool mouse = false) : ArticleTest(mouse) {}
  // The line number on a text row, 0 for a blank row.
  static int LineOnRow(int row) {
    const std::string text = RowText(row);
    return text.rfind("Line ", 0) == 0 ? std::stoi(text.substr(5, 4)) : 0;
  }
  static int TopLineShown() { return LineOnRow(24) - 24; }
};

TEST_F(Viewer, KeysScrollAndEscapeGivesEveryLineBack) {
  // clang-format off
  const struct {
    int lines;
    std::vector<std::uint8_t> scans;
    int top;
  } cases[] = {
      {100, {scan::PageDown, scan::PageDown}, 49},
      {100, {scan::End, scan::Up, scan::Up}, 73},
      {100, {scan::End, scan::Home, scan::Down}, 2},
      {100, {scan::End, scan::PageUp}, 51},
      {100, {scan::F1, scan::Left, scan::Insert}, 1},
      {27, {scan::End, scan::Down}, 2},
  };
  // clang-format on
  for (const auto& c : cases) {
    WriteNumberedArticle(c.lines);
    const std::size_t before = platform::HeapFreeTotal();
    for (std::uint8_t s : c.scans) device.PushScan(s);
    device.PushKey('x');
    device.PushKey(platform::KeyEnter);
    device.PushKey(platform::KeyEscape);
    viewer::ViewArticle();
    EXPECT_EQ(TopLineShown(), c.top) << c.lines;
    EXPECT_EQ(platform::HeapFreeTotal(), before) << c.lines;
    EXPECT_EQ(device.Pending(), 0u);
  }
}

TEST_F(Viewer, TheFirstPageShowsLines2To25AndEscapeRepaintsIt) {
  WriteNumberedArticle(25);
  device.PushScan(scan::End);
  device.PushKey(platform::KeyEscape);
  viewer::ViewArticle();
  // End on 25 lines: TopLine 0, rows 1 to 24 show lines 1 to 24.
  EXPECT_EQ(LineOnRow(1), 1);
  EXPECT_EQ(LineOnRow(24), 24);
  EXPECT_EQ(RowText(25).substr(57, 17), "  * End of file *");

  WriteNumberedArticle(5);
  device.PushKey(platform::KeyEscape);
  viewer::ViewArticle();
  EXPECT_EQ(LineOnRow(1), 2);
  EXPECT_EQ(LineOnRow(4), 5);
  EXPECT_EQ(LineOnRow(5), 0);
}

TEST_F(Viewer, AnExtendedKeyWithScanCode27EndsTheViewerToo) {
  WriteNumberedArticle(30);
  device.PushScan(27);
  viewer::ViewArticle();
  EXPECT_EQ(device.Pending(), 0u);
}

class ViewerMouse : public Viewer {
 protected:
  ViewerMouse() : Viewer(true) {}
  void SetUp() override {
    Viewer::SetUp();
    platform::StartMouseEvents();
    WriteNumberedArticle(100);
  }
  // PgDn twice by key first, so both page directions show.
  void FromTopLine49() {
    device.PushScan(scan::PageDown);
    device.PushScan(scan::PageDown);
  }
};

TEST_F(ViewerMouse, CommandBarZonesAndTextRows) {
  const struct {
    int col;
    int row;
    int top;
  } cases[] = {
      {5, 25, 49},  {6, 25, 25},  {9, 25, 25},  {10, 25, 49}, {11, 25, 73},
      {14, 25, 73}, {15, 25, 49}, {37, 25, 49}, {80, 25, 49}, {40, 2, 49},
      {40, 23, 49}, {40, 24, 50}, {1, 1, 48},   {80, 1, 48},
  };
  for (const auto& c : cases) {
    FromTopLine49();
    device.PushClick(1, c.col, c.row);
    device.PushKey(platform::KeyEscape);
    viewer::ViewArticle();
    EXPECT_EQ(TopLineShown(), c.top) << "column " << c.col << ", row " << c.row;
  }
}

TEST_F(ViewerMouse, OtherButtonsDoNothing) {
  FromTopLine49();
  device.PushClick(2, 12, 25);
  device.PushClick(3, 12, 25);
  device.PushKey(platform::KeyEscape);
  viewer::ViewArticle();
  EXPECT_EQ(TopLineShown(), 49);
}

TEST_F(ViewerMouse, AHeldPressScrollsOneLineAPauseUntilReleased) {
  const struct {
    int row;
    int idles;  // pauses that see nothing while the button is held
    int top;
  } cases[] = {
      {24, 0, 2},
      {24, 5, 7},
      {1, 3, 45},
  };
  for (const auto& c : cases) {
    if (c.row == 1) FromTopLine49();
    device.PushMouse(1, true, 40, c.row);
    device.PushIdle(c.idles);
    device.PushMouse(1, false, 40, c.row);
    device.PushKey(platform::KeyEscape);
    viewer::ViewArticle();
    EXPECT_EQ(TopLineShown(), c.top) << c.row << "/" << c.idles;
  }
}

TEST_F(ViewerMouse, AHeldScrollStopsAtTheTopButKeepsRepainting) {
  device.PushScan(scan::Down);
  device.PushMouse(1, true, 40, 1);
  device.PushIdle(6);
  device.PushMouse(1, false, 40, 1);
  device.PushKey(platform::KeyEscape);
  const int flushesBefore = device.flushes;
  viewer::ViewArticle();
  EXPECT_EQ(TopLineShown(), 1);
  EXPECT_GE(device.flushes - flushesBefore, 7);
}

TEST_F(ViewerMouse, MouseCommandsNeverRepeatTheLastKey) {
  device.PushScan(scan::Down);
  for (int i = 0; i < 3; ++i) device.PushClick(1, 40, 10);
  device.PushKey(platform::KeyEscape);
  viewer::ViewArticle();
  EXPECT_EQ(TopLineShown(), 2);
}

}  // namespace
}  // namespace kova
