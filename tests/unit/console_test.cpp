// The console as an object of its own, the frame taken of it, and the presenter drawing the
// frame it is handed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless_presenter.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "tests/unit/headless.h"

namespace kova {
namespace {

using platform::Console;
using platform::CursorShape;
using platform::Frame;

std::vector<std::uint8_t> CellsOf(const Frame& frame) {
  return {frame.cells.begin(), frame.cells.end()};
}

// Rows shifted move with their cells and their stamps; the rows left are blank and newly
// stamped; a shift is clipped to the screen. Each row starts as its own letter.
TEST(ConsoleTest, ShiftedRowsMoveWithTheirStampsAndLeaveBlanks) {
  const struct {
    const char* name;
    int first, last, by;
    std::string rows;  // the rows' letters after the shift, '-' a blank
  } cases[] = {
      {"up by one", 1, 11, 1, "bcdefghijk-l"},
      {"down by one", 1, 11, -1, "-abcdefghijl"},
      {"a part of the rows, up by three", 3, 8, 3, "abfgh---ijkl"},
      {"down by more than the rows", 2, 4, -5, "a---efghijkl"},
      {"clipped at the top and bottom", -3, 40, 2, "cdefghijkl--"},
      {"no move", 1, 12, 0, "abcdefghijkl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Console console;
    console.Reset(1, 1, true, 12);
    std::vector<std::uint64_t> stamps;
    for (int r = 1; r <= 12; ++r) {
      console.FillAt(80, static_cast<std::uint8_t>('a' + r - 1), r, 1, 0x1E);
      stamps.push_back(console.View().rowStamps[static_cast<std::size_t>(r - 1)]);
    }
    const std::uint64_t before = console.VideoGeneration();
    console.ShiftRows(c.first, c.last, c.by);
    const Frame frame = console.View();
    for (int r = 1; r <= 12; ++r) {
      const char want = c.rows[static_cast<std::size_t>(r - 1)];
      const std::uint64_t stamp = frame.rowStamps[static_cast<std::size_t>(r - 1)];
      for (int col : {1, 80}) {
        EXPECT_EQ(console.CellChar(r, col), want == '-' ? ' ' : want) << r;
        EXPECT_EQ(console.CellAttr(r, col), want == '-' ? 0x07 : 0x1E) << r;
      }
      if (want == '-') {
        EXPECT_GT(stamp, before) << r;
      } else {
        EXPECT_EQ(stamp, stamps[static_cast<std::size_t>(want - 'a')]) << r;
      }
    }
    EXPECT_EQ(frame.shifts.empty(), c.by == 0);
    if (!frame.shifts.empty()) {
      EXPECT_EQ(frame.shifts.back().generation, frame.generation);
    }
  }
}

// The frame keeps the last four shifts in order; an older one dropped says how far back
// they reach.
TEST(ConsoleTest, TheFrameKeepsTheLastShiftsInOrder) {
  Console console;
  console.Reset(1, 1, true, 25);
  std::vector<std::uint64_t> made;
  for (int i = 1; i <= 6; ++i) {
    console.ShiftRows(1, 24, i);
    made.push_back(console.VideoGeneration());
    const Frame frame = console.View();
    ASSERT_EQ(frame.shifts.size(), std::min<std::size_t>(made.size(), 4));
    for (std::size_t k = 0; k < frame.shifts.size(); ++k) {
      const std::size_t at = made.size() - frame.shifts.size() + k;
      EXPECT_EQ(frame.shifts[k].generation, made[at]);
      EXPECT_EQ(frame.shifts[k].by, static_cast<int>(at) + 1);
    }
    EXPECT_EQ(frame.shiftsKeptAfter, made.size() > 4 ? made[made.size() - 5] : 0);
  }
}

// A write or fill that starts before the first cell or runs past the last keeps exactly its
// cells that fall on the screen, counted on from row 1, column 1, and writes nothing else.
TEST(ConsoleTest, WritesAndFillsKeepOnlyTheirCellsOnTheScreen) {
  const struct {
    const char* name;
    int row, col, length;
  } cases[] = {
      {"inside a row", 3, 5, 10},
      {"running on into the next row", 2, 75, 10},
      {"from column 0", 1, 0, 4},
      {"from row 0, column 80", 0, 80, 3},
      {"from far above", -2, 1, 300},
      {"past the last cell", 12, 78, 6},
      {"below the screen", 13, 1, 5},
      {"nothing", 5, 5, 0},
      {"the whole screen and more", 1, 1, 1200},
  };
  constexpr int Rows = 12;
  for (const auto& c : cases) {
    for (const bool fill : {false, true}) {
      Console console;
      console.Reset(1, 1, true, Rows);
      std::string text;
      for (int i = 0; i < c.length; ++i) text.push_back(static_cast<char>('a' + i % 26));
      if (fill)
        console.FillAt(static_cast<std::uint16_t>(c.length), '#', c.row, c.col, 0x4E);
      else
        console.WriteAt(text, c.row, c.col, 0x1F);
      const long first = (long{c.row} - 1) * 80 + (c.col - 1);
      for (long cell = 0; cell < long{Rows} * 80; ++cell) {
        const long i = cell - first;
        const bool written = i >= 0 && i < c.length;
        const int row = static_cast<int>(cell / 80) + 1, col = static_cast<int>(cell % 80) + 1;
        const char wanted = !written ? ' ' : fill ? '#' : text[static_cast<std::size_t>(i)];
        const std::uint8_t attr = !written ? 0x07 : fill ? 0x4E : 0x1F;
        ASSERT_EQ(console.CellChar(row, col), static_cast<std::uint8_t>(wanted))
            << c.name << (fill ? ", fill" : ", write") << " at " << row << "," << col;
        ASSERT_EQ(console.CellAttr(row, col), attr) << c.name << " at " << row << "," << col;
      }
    }
  }
}

// Two consoles and the platform's: what is done to one shows in no other.
TEST(ConsoleTest, ConsolesKeepTheirOwnScreens) {
  platform::CurrentConsole().Reset(25, 1, true);
  const std::vector<std::uint8_t> platformCells = CellsOf(platform::CurrentConsole().View());
  Console a, b;
  a.Reset(3, 4, true, 30);
  b.Reset(5, 6, false, 20);

  a.WriteAt("abc", 2, 79, 0x1F);   // runs on into row 3
  a.FillAt(3, 'x', 30, 79, 0x4E);  // the third cell lies past the screen: dropped
  a.SetCursorShape(CursorShape::Block);
  a.SetConsoleColours(14, 1);
  b.PutCell(1, 1, 'q', 0x70);
  b.MoveCursor(12, 40);
  b.SetScreenRows(40);

  EXPECT_EQ(a.CellChar(2, 79), 'a');
  EXPECT_EQ(a.CellChar(2, 80), 'b');
  EXPECT_EQ(a.CellChar(3, 1), 'c');
  EXPECT_EQ(a.CellAttr(3, 1), 0x1F);
  EXPECT_EQ(a.CellChar(30, 80), 'x');
  EXPECT_EQ(a.CellChar(1, 1), ' ');
  EXPECT_EQ(a.ScreenRows(), 30);
  EXPECT_EQ(a.ScreenRowChanges(), 0u);
  EXPECT_EQ(a.CursorRow(), 3);
  EXPECT_EQ(a.CursorColumn(), 4);
  EXPECT_TRUE(a.ColourDisplay());
  EXPECT_EQ(a.ConsoleAttribute(), 0x1E);

  EXPECT_EQ(b.CellChar(1, 1), 'q');
  EXPECT_EQ(b.CellChar(2, 79), ' ');
  EXPECT_EQ(b.CellChar(3, 1), ' ');
  EXPECT_EQ(b.ScreenRows(), 40);
  EXPECT_EQ(b.ScreenRowChanges(), 1u);
  EXPECT_EQ(b.CellAttr(40, 80), 0x07) << "a row gained is blank";
  EXPECT_EQ(b.CursorRow(), 12);
  EXPECT_EQ(b.CurrentCursorShape(), CursorShape::Normal);
  EXPECT_FALSE(b.ColourDisplay());
  EXPECT_EQ(b.ConsoleAttribute(), 0x07);

  EXPECT_EQ(CellsOf(platform::CurrentConsole().View()), platformCells);
  EXPECT_EQ(platform::ScreenRows(), platform::TextRows);
  EXPECT_EQ(platform::CursorRow(), 25);
  EXPECT_EQ(platform::CurrentCursorShape(), CursorShape::Normal);
  EXPECT_EQ(platform::ConsoleAttribute(), 0x07);
}

// The frame is the screen's rows and cursor as they stand; its generation moves with the
// cells and the height, not with the cursor.
TEST(ConsoleTest, ViewIsTheScreenAsItStands) {
  Console console;
  console.Reset(7, 9, true, 30);
  console.WriteAt("top", 1, 1, 0x1F);
  console.WriteAt("end", 30, 78, 0x2E);
  console.HideCursor();

  Frame frame = console.View();
  ASSERT_EQ(frame.rows, 30);
  ASSERT_EQ(frame.cells.size(), 30 * platform::RowBytes);
  EXPECT_EQ(frame.cells[0], 't');
  EXPECT_EQ(frame.cells[1], 0x1F);
  EXPECT_EQ(frame.cells[static_cast<std::size_t>(console.CellOffset(30, 80))], 'd');
  EXPECT_EQ(frame.cells[static_cast<std::size_t>(console.CellOffset(30, 80)) + 1], 0x2E);
  EXPECT_EQ(frame.cursorRow, 7);
  EXPECT_EQ(frame.cursorCol, 9);
  EXPECT_EQ(frame.cursorShape, CursorShape::Hidden);

  const std::uint64_t written = frame.generation;
  console.MoveCursor(2, 2);
  frame = console.View();
  EXPECT_EQ(frame.generation, written);
  EXPECT_EQ(frame.cursorRow, 2);
  console.PutCell(2, 2, '*', 0x07);
  EXPECT_NE(console.View().generation, written);

  const std::uint64_t beforeShrink = console.View().generation;
  console.SetScreenRows(12);
  frame = console.View();
  EXPECT_NE(frame.generation, beforeShrink);
  EXPECT_EQ(frame.rows, 12);
  EXPECT_EQ(frame.cells.size(), 12 * platform::RowBytes);
  EXPECT_EQ(console.CellChar(30, 78), 0) << "off the screen now";
  EXPECT_EQ(console.Memory()[static_cast<std::size_t>(29 * platform::RowBytes + 154)], 'e')
      << "a row the screen lost keeps its cells";
}

// Notes every frame the platform hands the device.
class FrameLog final : public testing::WatchedDevice {
 public:
  using WatchedDevice::WatchedDevice;
  void Flush(const Frame& frame) override {
    frames.push_back(
        {CellsOf(frame), frame.rows, frame.cursorRow, frame.cursorCol, frame.cursorShape});
    device_.Flush(frame);
  }
  struct Seen {
    std::vector<std::uint8_t> cells;
    int rows, cursorRow, cursorCol;
    CursorShape shape;
  };
  std::vector<Seen> frames;
};

class ConsoleFlushTest : public testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    device.SetStartRows(30);
    platform::StartPlatform(log);
    platform::EnterTextScreen();
  }
  FrameLog log{device};
};

// A flush point hands the device the platform's console as it stands, and only when the
// cells or the cursor changed since the last.
TEST_F(ConsoleFlushTest, FlushHandsTheDeviceTheConsolesFrame) {
  platform::WriteAt("hello", 30, 76, 0x1E);
  platform::MoveCursor(30, 80);
  platform::SetCursorShape(CursorShape::Block);
  platform::FlushNow();
  ASSERT_EQ(log.frames.size(), 1u);
  const FrameLog::Seen& seen = log.frames.back();
  EXPECT_EQ(seen.cells, CellsOf(platform::CurrentConsole().View()));
  EXPECT_EQ(seen.rows, 30);
  EXPECT_EQ(seen.cursorRow, 30);
  EXPECT_EQ(seen.cursorCol, 80);
  EXPECT_EQ(seen.shape, CursorShape::Block);

  platform::FlushNow();
  EXPECT_EQ(log.frames.size(), 1u) << "nothing new: nothing drawn";
  platform::MoveCursor(1, 1);
  platform::FlushNow();
  ASSERT_EQ(log.frames.size(), 2u) << "the cursor alone moved";
  EXPECT_EQ(log.frames.back().cursorRow, 1);
}

// The headless device shows the frame it is given, whatever the platform's console holds.
TEST_F(ConsoleFlushTest, DeviceDrawsTheFrameItIsHanded) {
  platform::WriteAt("the platform's", 1, 1, 0x07);
  Console other;
  other.Reset(1, 1, true, 14);
  other.WriteAt("another", 14, 1, 0x4F);
  other.HideCursor();

  device.Flush(other.View());
  EXPECT_EQ(device.shownScreen, CellsOf(other.View()));
  EXPECT_EQ(device.shownCursor, CursorShape::Hidden);
  EXPECT_EQ(device.shown[static_cast<std::size_t>(other.CellOffset(14, 1))], 'a');
  EXPECT_TRUE(std::all_of(device.shown.begin() + 14 * platform::RowBytes, device.shown.end(),
                          [](std::uint8_t b) { return b == 0; }))
      << "past the frame's 14 rows the 25-row copy is zeros";
}

}  // namespace
}  // namespace kova
