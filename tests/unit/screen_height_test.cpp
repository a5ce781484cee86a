// The screen as tall as the terminal: the page, the message line, the menu and the copies
// of the screen at heights other than 25, and a change of height in each state.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "index/article_menu.h"
#include "index/index_file.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "session/message_line.h"
#include "session/screen_images.h"
#include "session/session.h"
#include "tests/unit/viewer_fixture.h"
#include "viewer/article_viewer.h"
#include "viewer/scroll_rules.h"

namespace kova {
namespace {

namespace scan = platform::scan;
using viewer::LineNumber;

// ---- the viewer and the menu on the headless device of a given height

// Video memory, every row of it, as it stood each time a key was taken.
class FullSnapshots final : public testing::WatchedDevice {
 public:
  struct Screen {
    int rows = 0;
    std::vector<std::uint8_t> cells;
    std::string Row(int row) const { return Cells(row, 0); }
    std::string Attrs(int row) const { return Cells(row, 1); }

   private:
    std::string Cells(int row, int part) const {
      std::string out;
      for (int col = 0; col < platform::ScreenColumns; ++col)
        out.push_back(static_cast<char>(
            cells[static_cast<std::size_t>((row - 1) * platform::ScreenColumns + col) * 2 +
                  static_cast<std::size_t>(part)]));
      return out;
    }
  };
  using WatchedDevice::WatchedDevice;
  bool WaitInput(int timeoutMs, platform::InputEvent& event) override {
    const bool got = device_.WaitInput(timeoutMs, event);
    if (got && event.kind == platform::InputEvent::Kind::Key) {
      const platform::Frame frame = platform::CurrentConsole().View();
      atKey.push_back({frame.rows, {frame.cells.begin(), frame.cells.end()}});
    }
    return got;
  }
  std::vector<Screen> atKey;
};

// The number of the article line a row shows ("Line 0042 ..."); 0 for any other row.
int LineOn(const FullSnapshots::Screen& screen, int row) {
  const std::string text = screen.Row(row);
  return text.rfind("Line ", 0) == 0 ? std::stoi(text.substr(5, 4)) : 0;
}

class Tall : public testing::ArticleTest, public ::testing::WithParamInterface<int> {
 protected:
  Tall() : ArticleTest(true) { device.SetStartRows(GetParam()); }
  void SetUp() override {
    ArticleTest::SetUp();
    platform::StartPlatform(snapshots);
    platform::StartMouseEvents();
    WriteNumberedArticle(300);
  }
  int Rows() const { return GetParam(); }
  // Columns 38 to 57 of the bottom row with line `first` of the 300-line article on row 1.
  static std::string Position(int first) {
    const std::string text = "Line " + std::to_string(first) + " of 300";
    return std::string(20 - text.size(), ' ') + text;
  }
  const FullSnapshots::Screen& At(std::size_t key) const { return snapshots.atKey.at(key); }

  FullSnapshots snapshots{device};
};

TEST_P(Tall, ThePageFillsTheRowsAboveTheMessageLine) {
  const int rows = Rows(), page = rows - 1;
  device.PushKey('x');  // 0: the first page
  device.PushScan(scan::PageDown);
  device.PushKey('x');            // 2: a page on
  device.PushClick(1, 12, rows);  // PgDn on the command bar
  device.PushKey('x');            // 3
  device.PushMouse(1, true, 40, page);
  device.PushMouse(1, false, 40, page);  // one line down from the page's last row
  device.PushIdle();                     // the pause after it ends
  device.PushKey('x');                   // 4
  device.PushScan(scan::End);
  device.PushKey('x');  // 6
  device.PushKey(platform::KeyEscape);
  View();

  ASSERT_EQ(snapshots.atKey.size(), 8u);
  EXPECT_EQ(At(0).rows, rows);
  EXPECT_EQ(LineOn(At(0), 1), 1);
  EXPECT_EQ(LineOn(At(0), page), page);
  EXPECT_EQ(At(0).Row(rows).substr(37, 37), Position(1) + "  * Top of file *");
  EXPECT_EQ(At(0).Attrs(rows)[0] & 0xF0, 0x10) << "a blue bar";
  EXPECT_EQ(At(0).Row(rows).back(), 'k') << "the free figure ends the bottom row";

  // TopLine after each: a page, two, a line more, and End, which puts line 300 on row R.
  const std::pair<std::size_t, int> tops[] = {
      {2, page}, {3, 2 * page}, {4, 2 * page + 1}, {6, 300 - page}};
  for (const auto& [key, top] : tops) {
    EXPECT_EQ(LineOn(At(key), 1), top + 1) << "at key " << key;
    EXPECT_EQ(LineOn(At(key), page), top + page) << "at key " << key;
    EXPECT_EQ(At(key).Row(rows).substr(37, 20), Position(top + 1)) << At(key).Row(rows);
  }
  EXPECT_EQ(LineOn(At(6), page), 300);
  EXPECT_EQ(At(6).Row(rows).substr(57, 17), "  * End of file *");
}

TEST_P(Tall, TheSearchPromptAndItsMessagesStandOnTheBottomRow) {
  const int rows = Rows();
  device.PushKey('S');
  device.PushKey('z');  // 1: the prompt is up
  device.PushKey(platform::KeyEnter);
  device.PushKey('x');  // 3: the miss is reported
  device.PushIdle();    // the pause after it ends
  device.PushKey('S');
  for (char c : std::string("Line 0299")) device.PushKey(static_cast<std::uint8_t>(c));
  device.PushKey(platform::KeyEnter);
  device.PushKey('x');  // 15: the hit is in view
  device.PushKey(platform::KeyEscape);
  View();

  ASSERT_EQ(snapshots.atKey.size(), 17u);
  EXPECT_EQ(At(1).Row(rows).substr(0, 20), "Text to search for: ");
  EXPECT_EQ(At(3).Row(rows).substr(0, 14), "<z> not found!") << At(3).Row(rows);
  // The hit on line 299 comes as high as the end bound lets it: the last page, whose row
  // R shows line 300.
  const int page = rows - 1;
  EXPECT_EQ(LineOn(At(15), page - 1), 299);
  EXPECT_EQ(At(15).Attrs(page - 1).substr(0, 2), "\x20\x20");
  EXPECT_EQ(LineOn(At(15), page), 300);
  EXPECT_EQ(At(15).Attrs(page).substr(0, 2), "\x07\x07");
}

INSTANTIATE_TEST_SUITE_P(Heights, Tall, ::testing::Values(12, 24, 25, 43, 50),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "Rows" + std::to_string(param.param);
                         });

// Rows past 255 do not fit a byte: a click there must keep its row all the way to the viewer.
class PastAByte : public testing::ArticleTest, public ::testing::WithParamInterface<int> {
 protected:
  PastAByte() : ArticleTest(true) { device.SetStartRows(GetParam()); }
  void SetUp() override {
    ArticleTest::SetUp();
    platform::StartPlatform(snapshots);
    platform::StartMouseEvents();
    WriteNumberedArticle(3000);
  }
  FullSnapshots snapshots{device};
};

TEST_P(PastAByte, ClicksOnTheBottomRowsAreTheirOwn) {
  const int rows = GetParam(), page = rows - 1;
  device.PushClick(1, 12, rows);  // PgDn on the command bar
  device.PushKey('x');            // 0
  device.PushMouse(1, true, 40, page);
  device.PushMouse(1, false, 40, page);  // one line down from the page's last row
  device.PushIdle();
  device.PushKey('x');  // 1
  device.PushMouse(1, true, 40, 1);
  device.PushMouse(1, false, 40, 1);  // one line up from the first row
  device.PushIdle();
  device.PushKey('x');           // 2
  device.PushClick(1, 7, rows);  // PgUp
  device.PushKey('x');           // 3
  device.PushKey(platform::KeyEscape);
  View();

  ASSERT_EQ(snapshots.atKey.size(), 5u);
  EXPECT_EQ(snapshots.atKey[0].rows, rows);
  const int tops[] = {page, page + 1, page, 0};
  for (std::size_t key = 0; key < std::size(tops); ++key)
    EXPECT_EQ(LineOn(snapshots.atKey[key], 1), tops[key] + 1) << "at key " << key;
}

INSTANTIATE_TEST_SUITE_P(Heights, PastAByte, ::testing::Values(255, 256, 300, 512),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "Rows" + std::to_string(param.param);
                         });

// ---- a change of height in each state

struct ResizeCase {
  const char* name;
  int from, to;
  int paged;       // TopLine after a Page Down on the first height
  int pagedAgain;  // and after the next, on the new one
};

void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }

// The viewer on 100 numbered lines, on a screen that starts `rows` tall.
class ResizeFrom : public testing::ArticleTest {
 protected:
  explicit ResizeFrom(int rows) : ArticleTest(true) { device.SetStartRows(rows); }
  void SetUp() override {
    ArticleTest::SetUp();
    platform::StartPlatform(snapshots);
    platform::StartMouseEvents();
    WriteNumberedArticle(100);
  }
  const FullSnapshots::Screen& At(std::size_t key) const { return snapshots.atKey.at(key); }
  // Rows 1 to R show the article from `top` on: row r shows line top + r, none blank.
  static ::testing::AssertionResult PageFrom(const FullSnapshots::Screen& screen, int top) {
    for (int row = 1; row < screen.rows; ++row)
      if (LineOn(screen, row) != top + row)
        return ::testing::AssertionFailure()
               << "row " << row << " of " << screen.rows << " shows \"" << screen.Row(row) << "\"";
    return ::testing::AssertionSuccess();
  }
  // Columns 38 to 74 of the bottom row: the position text and the marker.
  static std::string PositionAndMarker(const FullSnapshots::Screen& screen) {
    return screen.Row(screen.rows).substr(37, 37);
  }

  FullSnapshots snapshots{device};
};

class Resize : public ResizeFrom, public ::testing::WithParamInterface<ResizeCase> {
 protected:
  Resize() : ResizeFrom(GetParam().from) {}
};

TEST_P(Resize, TheViewerLaysOutAgainAndKeepsTopLine) {
  const ResizeCase& c = GetParam();
  device.PushScan(scan::PageDown);
  device.PushResize(c.to);
  device.PushKey('x');  // 1
  device.PushScan(scan::PageDown);
  device.PushKey('x');  // 3
  device.PushKey(platform::KeyEscape);
  View();

  ASSERT_EQ(snapshots.atKey.size(), 5u);
  EXPECT_EQ(At(1).rows, c.to);
  EXPECT_TRUE(PageFrom(At(1), c.paged));
  const std::string position = "Line " + std::to_string(c.paged + 1) + " of 100";
  EXPECT_EQ(PositionAndMarker(At(1)).substr(0, 20),
            std::string(20 - position.size(), ' ') + position);
  // The next command pages by the new height.
  EXPECT_TRUE(PageFrom(At(3), c.pagedAgain));
}

TEST_P(Resize, TheSearchPromptMovesToTheNewBottomRow) {
  const ResizeCase& c = GetParam();
  device.PushScan(scan::Down);
  device.PushKey('S');
  device.PushKey('L');
  device.PushResize(c.to);
  device.PushKey('i');  // 3: the prompt on the new bottom row, "L" in its field
  device.PushKey(platform::KeyEscape);
  device.PushKey(platform::KeyEscape);
  View();

  ASSERT_EQ(snapshots.atKey.size(), 6u);
  const auto& screen = At(3);
  EXPECT_EQ(screen.Row(c.to).substr(0, 22), "Text to search for: L\xFA") << screen.Row(c.to);
  EXPECT_TRUE(PageFrom(screen, 1));
}

TEST_P(Resize, TheNotFoundMessageMovesToTheNewBottomRow) {
  const ResizeCase& c = GetParam();
  device.PushKey('S');
  device.PushKey('z');
  device.PushKey(platform::KeyEnter);
  device.PushResize(c.to);
  device.PushKey('x');  // 3: still waiting after the miss
  device.PushKey(platform::KeyEscape);
  View();

  ASSERT_EQ(snapshots.atKey.size(), 5u);
  EXPECT_EQ(At(3).Row(c.to).substr(0, 14), "<z> not found!") << At(3).Row(c.to);
  EXPECT_TRUE(PageFrom(At(3), 0));
}

TEST_P(Resize, TheMenuIsPlacedAgainOverTheTitleImage) {
  const ResizeCase& c = GetParam();
  run.TitleImage =
      static_cast<session::ScreenImage>(platform::HeapTake(platform::ScreenImageBytes));
  for (int cell = 0; cell < 2000; ++cell) {
    run.TitleImage[cell * 2] = static_cast<std::uint8_t>('a' + cell / 80);
    run.TitleImage[cell * 2 + 1] = 0x1E;
  }
  issue.ArticleCount = 10;
  for (std::size_t n = 1; n <= 10; ++n)
    issue.ArticleTable[n] = {"A.TXT", "Article " + std::to_string(n)};
  issue.MenuLeft = 10;
  issue.MenuTop = 14;  // a full window of 11 rows: 14 to 24
  issue.MenuHeader = "Contents";
  session::ShowTitleImage(run.TitleImage);
  run.Message.Set("Welcome");
  run.Message.Paint();
  device.PushResize(c.to);
  device.PushScan(scan::Down);  // 0: laid out again
  device.PushKey(platform::KeyEnter);
  index::ShowArticleMenu(run, issue);

  ASSERT_EQ(snapshots.atKey.size(), 2u);
  EXPECT_EQ(run.ChosenArticle, 2) << "the menu went on where it was";
  const auto& screen = At(0);
  const index::WindowPlace want = index::PlaceWindow(10, 14, 61, 11);
  EXPECT_LT(want.bottom, c.to) << "the window stays above the message line";
  EXPECT_EQ(screen.Row(want.top).substr(9, 1), "\xD5");
  EXPECT_EQ(screen.Row(want.bottom).substr(9, 1), "\xD4");
  EXPECT_EQ(screen.Row(c.to).substr(0, 7), "Welcome");
  EXPECT_EQ(screen.Attrs(c.to).substr(0, 1), "\x1F");
  for (int row = 1; row < c.to; ++row) {
    const char wantChar = row <= 25 ? static_cast<char>('a' + row - 1) : ' ';
    const char wantAttr = row <= 25 ? '\x1E' : '\x07';
    EXPECT_EQ(screen.Row(row)[0], wantChar) << "row " << row;
    EXPECT_EQ(screen.Attrs(row)[0], wantAttr) << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Heights, Resize,
                         // Page Down from the top, then on the new page: the second
                         // stops at the end on the taller screens.
                         ::testing::Values(ResizeCase{"Taller25To40", 25, 40, 24, 61},
                                           ResizeCase{"Lower40To24", 40, 24, 39, 62},
                                           ResizeCase{"Lower25To12", 25, 12, 24, 35},
                                           ResizeCase{"Taller24To50", 24, 50, 23, 51}),
                         [](const ::testing::TestParamInfo<ResizeCase>& param) {
                           return std::string(param.param.name);
                         });

// Grown at the end of the article, the window shows more of its end instead of blank rows
// under the last line, and Page Down does not take the page back up; shrunk back, the page
// keeps its first line.
class ResizeAtTheEnd : public ResizeFrom {
 protected:
  ResizeAtTheEnd() : ResizeFrom(25) {}
};

TEST_F(ResizeAtTheEnd, AGrownWindowShowsMoreOfTheEndAndKeepsItsFirstLineWhenShrunk) {
  device.PushScan(scan::End);
  device.PushKey('x');  // 1: the end on 25 rows
  device.PushResize(40);
  device.PushKey('x');  // 2: grown
  device.PushScan(scan::PageDown);
  device.PushKey('x');  // 4
  device.PushResize(25);
  device.PushKey('x');  // 5: shrunk back
  device.PushKey(platform::KeyEscape);
  View();

  ASSERT_EQ(snapshots.atKey.size(), 7u);
  EXPECT_TRUE(PageFrom(At(1), 76));
  EXPECT_EQ(PositionAndMarker(At(1)), "      Line 77 of 100  * End of file *");
  // Lines 62 to 100 on rows 1 to 39: the last on row 39, no blank row under it.
  EXPECT_EQ(At(2).rows, 40);
  EXPECT_TRUE(PageFrom(At(2), 61));
  EXPECT_EQ(LineOn(At(2), 39), 100);
  EXPECT_EQ(PositionAndMarker(At(2)), "      Line 62 of 100  * End of file *");
  EXPECT_TRUE(PageFrom(At(4), 61)) << "Page Down moved the page";
  EXPECT_EQ(At(5).rows, 25);
  EXPECT_TRUE(PageFrom(At(5), 61));
  EXPECT_EQ(LineOn(At(5), 24), 85);
  EXPECT_EQ(PositionAndMarker(At(5)), "      Line 62 of 100" + std::string(17, ' '));
}

// The same while the search asks for its text, and while it waits after a miss.
TEST_F(ResizeAtTheEnd, UnderTheSearchPromptTheGrownWindowShowsMoreOfTheEnd) {
  device.PushScan(scan::End);
  device.PushKey('S');
  device.PushKey('L');
  device.PushResize(40);
  device.PushKey('i');  // 3: the prompt on row 40
  device.PushKey(platform::KeyEscape);
  device.PushKey(platform::KeyEscape);
  View();

  ASSERT_EQ(snapshots.atKey.size(), 6u);
  EXPECT_EQ(At(3).Row(40).substr(0, 22), "Text to search for: L\xFA") << At(3).Row(40);
  EXPECT_TRUE(PageFrom(At(3), 61));
}

TEST_F(ResizeAtTheEnd, AfterAMissTheGrownWindowShowsMoreOfTheEnd) {
  device.PushScan(scan::End);
  device.PushKey('S');
  device.PushKey('z');
  device.PushKey(platform::KeyEnter);
  device.PushResize(40);
  device.PushKey('x');  // 4: still waiting after the miss
  device.PushKey(platform::KeyEscape);
  View();

  ASSERT_EQ(snapshots.atKey.size(), 6u);
  EXPECT_EQ(At(4).Row(40).substr(0, 14), "<z> not found!") << At(4).Row(40);
  EXPECT_TRUE(PageFrom(At(4), 61));
}

// ---- copies of the screen across a change of height

using ScreenCopies = testing::HeadlessTest;

TEST_F(ScreenCopies, ACopyIsPutBackOnAScreenOfAnotherHeight) {
  const struct {
    int saveAt, restoreAt;
    std::size_t block;  // bytes the copy takes from the heap
  } cases[] = {{25, 40, 4000}, {40, 24, 6400}, {24, 25, 4000}, {50, 50, 8000}};
  for (const auto& c : cases) {
    platform::SetScreenRows(c.saveAt);
    for (int row = 1; row <= c.saveAt; ++row)
      platform::FillAt(80, static_cast<std::uint8_t>('A' + row % 26), row, 1, 0x1E);
    const std::size_t before = platform::HeapFreeTotal();
    session::ScreenCopy copy;
    session::SaveScreen(copy);
    EXPECT_EQ(before - platform::HeapFreeTotal(), c.block) << c.saveAt;
    platform::ClearScreen();
    platform::SetScreenRows(c.restoreAt);
    session::RestoreScreen(copy);
    EXPECT_EQ(copy.cells, nullptr);
    EXPECT_EQ(platform::HeapFreeTotal(), before);
    for (int row = 1; row <= c.restoreAt; ++row) {
      const bool copied = row <= c.saveAt;
      EXPECT_EQ(RowText(row), std::string(80, copied ? static_cast<char>('A' + row % 26) : ' '))
          << c.saveAt << " to " << c.restoreAt << ", row " << row;
      EXPECT_EQ(platform::CellAttr(row, 80), copied ? 0x1E : 0x07);
    }
  }
}

TEST_F(ScreenCopies, ATallCopyFromAFullHeapIsRunTimeError203) {
  platform::SetScreenRows(50);
  platform::ResetHeap(7999);
  session::ScreenCopy copy;
  EXPECT_EQ(ExitCodeOf([&] { session::SaveScreen(copy); }), 203);
  EXPECT_EQ(platform::HeapFreeTotal(), 7999u);
}

// ---- a right click in the viewer

class RightClick : public testing::ArticleTest {
 protected:
  RightClick() : ArticleTest(true) {}
};

TEST_F(RightClick, MadeInTheViewerItDoesNotEndTheMenu) {
  platform::StartMouseEvents();
  WriteNumberedArticle(30);
  device.PushClick(2, 40, 10);  // nothing in the viewer
  device.PushKey(platform::KeyEscape);
  View();
  issue.MenuHeader = "Contents";
  device.PushKey(platform::KeyEnter);
  run.QuitRequested = false;
  run.ChosenArticle = 0;
  index::ShowArticleMenu(run, issue);
  EXPECT_FALSE(run.QuitRequested);
  EXPECT_EQ(run.ChosenArticle, 1);
  EXPECT_EQ(device.Pending(), 0u);
  // One made while the menu is up still leaves it.
  device.PushClick(2, 40, 10);
  index::ShowArticleMenu(run, issue);
  EXPECT_TRUE(run.QuitRequested);
}

// A button still held from the viewer when the menu opens is not the menu's: its release
// there does nothing, until it is pressed again in the menu.
TEST_F(RightClick, AButtonHeldAcrossEscapeIsNotTheMenus) {
  struct Step {
    enum Kind { Press, Release, Key } kind;
    int button = 0, value = 0;  // the key, or the row (the column is the item's)
  };
  const struct {
    const char* name;
    std::vector<Step> viewer;  // then Escape
    std::vector<Step> menu;
    bool quits;
  } cases[] = {
      {"right released in the menu",
       {{Step::Press, 2, 10}},
       {{Step::Release, 2, 10}, {Step::Key, 0, platform::KeyEnter}},
       false},
      {"left of a row-1 scroll released over the item",
       {{Step::Press, 1, 1}},
       {{Step::Release, 1, 0}, {Step::Key, 0, platform::KeyEscape}},
       true},
      {"left, then clicked again in the menu",
       {{Step::Press, 1, 1}},
       {{Step::Release, 1, 0}, {Step::Press, 1, 0}, {Step::Release, 1, 0}},
       false},
      {"right, then clicked again in the menu",
       {{Step::Press, 2, 10}},
       {{Step::Release, 2, 10}, {Step::Press, 2, 10}, {Step::Release, 2, 10}},
       true},
  };
  platform::StartMouseEvents();
  WriteNumberedArticle(30);
  issue.MenuHeader = "Contents";
  const index::WindowPlace place =
      index::PlaceWindow(issue.MenuLeft, issue.MenuTop, 61, 3);  // one item, 61 wide
  const int itemRow = place.top + 1, itemCol = place.left + 3;
  auto push = [&](const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      if (step.kind == Step::Key) {
        device.PushKey(static_cast<std::uint8_t>(step.value));
        continue;
      }
      const int row = step.value != 0 ? step.value : itemRow;
      const int col = step.value != 0 ? 40 : itemCol;
      device.PushMouse(step.button, step.kind == Step::Press, col, row);
    }
  };
  for (const auto& c : cases) {
    push(c.viewer);
    device.PushKey(platform::KeyEscape);
    run.ChosenArticle = 1;
    View();
    ASSERT_EQ(device.Pending(), 0u) << c.name;
    push(c.menu);
    run.QuitRequested = false;
    run.ChosenArticle = 0;
    index::ShowArticleMenu(run, issue);
    EXPECT_EQ(run.QuitRequested, c.quits) << c.name;
    EXPECT_EQ(run.ChosenArticle, c.quits ? 0 : 1) << c.name;
    EXPECT_EQ(device.Pending(), 0u) << c.name << ": the menu ended before its last input";
    EXPECT_FALSE(platform::MouseButtonDown()) << c.name;
    // What a failing case left over must not reach the next one.
    while (device.Pending() > 0) platform::KeyWaiting();
    while (platform::KeyWaiting()) platform::ReadKeyChar();
  }
}

// ---- keys typed ahead

using TypedAhead = testing::ArticleTest;

TEST_F(TypedAhead, NoScreenIsShownUntilTheKeysAreServed) {
  WriteNumberedArticle(1000);
  for (bool typeAhead : {false, true}) {
    device.typeAhead = typeAhead;
    for (int i = 0; i < 10; ++i) device.PushScan(scan::PageDown);
    device.PushIdle();  // the line goes quiet
    device.PushKey(platform::KeyEscape);
    const int before = device.flushes;
    View();
    const int flushes = device.flushes - before;
    if (typeAhead) {
      EXPECT_EQ(flushes, 1) << "one screen, shown when no key waited";
    } else {
      EXPECT_GE(flushes, 10) << "a screen before each key";
    }
    // The page the keys led to, shown: ten pages of 24 on from line 1.
    std::string row1;
    for (std::size_t col = 0; col < 9; ++col)
      row1.push_back(static_cast<char>(device.shown[col * 2]));
    EXPECT_EQ(row1, NumberedLine(241)) << "typed ahead: " << typeAhead;
  }
}

}  // namespace
}  // namespace kova
