// Where the article menu stands for every position the index can give, and that it still
// takes keys there.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "index/article_menu.h"
#include "index/index_file.h"
#include "platform/keyboard.h"
#include "platform/pick_list.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "session/session.h"
#include "tests/unit/headless.h"

namespace kova {
namespace {

// Runs the article menu and the window placing beneath it against table rows of input and expected
// cells. A shared fixture puts a snapshot layer over the headless device, so that a test can queue
// keys, run the menu or list to its end, and then examine the screen as it stood at each key. The
// first snapshot shows the window as opened, the second the effect of Down. The last suite draws
// nothing and checks only the numbers PlaceWindow returns for other screen heights.
constexpr std::uint8_t TopLeft = 0xD5, TopRight = 0xB8, BottomLeft = 0xD4, BottomRight = 0xBE;
constexpr std::uint8_t BarColour = 0x1F;
constexpr int Int16Min = std::numeric_limits<std::int16_t>::min();
constexpr int Int16Max = std::numeric_limits<std::int16_t>::max();

using testing::KeySnapshots;
using Screen = KeySnapshots::Screen;

// Rows and columns count from 1, as in the tables. A cell is two bytes, the character first and
// its attribute after it, hence the + 1 in Attr.
std::uint8_t Char(const Screen& screen, int row, int col) {
  return screen[static_cast<std::size_t>(platform::CellOffset(row, col))];
}
std::uint8_t Attr(const Screen& screen, int row, int col) {
  return screen[static_cast<std::size_t>(platform::CellOffset(row, col)) + 1];
}

// Nothing checks the range, so col + count - 1 must not pass the last column.
std::string Text(const Screen& screen, int row, int col, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text.push_back(static_cast<char>(Char(screen, row, col + i)));
  return text;
}

// Where on the screen `ch` stands, as (row, col), reading row by row.
std::vector<std::pair<int, int>> Find(const Screen& screen, std::uint8_t ch) {
  // Row-by-row order and every match kept: FrameAt relies on getting the complete list, so that a
  // second copy of a corner is noticed.
  std::vector<std::pair<int, int>> found;
  for (int row = 1; row <= platform::TextRows; ++row)
    for (int col = 1; col <= platform::ScreenColumns; ++col)
      if (Char(screen, row, col) == ch) found.emplace_back(row, col);
  return found;
}

// The four corners stand at the given place and nowhere else.
::testing::AssertionResult FrameAt(const Screen& screen, const index::WindowPlace& want) {
  // The edges of a WindowPlace are inclusive: right and bottom are the cells the border itself
  // stands on.
  const std::pair<std::uint8_t, std::pair<int, int>> corners[] = {
      {TopLeft, {want.top, want.left}},
      {TopRight, {want.top, want.right}},
      {BottomLeft, {want.bottom, want.left}},
      {BottomRight, {want.bottom, want.right}}};
  for (const auto& [ch, at] : corners) {
    const auto found = Find(screen, ch);
    // Comparing with a list of exactly one place catches a missing corner, a shifted one and a
    // leftover duplicate in one test.
    if (found != std::vector<std::pair<int, int>>{at}) {
      // int{ch} prints the code as a number, where a bare uint8_t would go out as a character.
      // std::dec then puts the stream back, or the rows and columns would print in hex.
      auto failure = ::testing::AssertionFailure()
                     << "corner 0x" << std::hex << int{ch} << std::dec << " wanted at row "
                     << at.first << " col " << at.second << ", found at";
      for (const auto& [row, col] : found) failure << " (" << row << ", " << col << ")";
      if (found.empty()) failure << " no cell";
      return failure;
    }
  }
  return ::testing::AssertionSuccess();
}

class MenuPlacement : public testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // Comes after the base set-up so that snapshots, which wraps the base's device, is the layer
    // in use when the test body starts.
    platform::StartPlatform(snapshots);
    issue.MenuHeader = "Contents";
  }
  // Articles are numbered from 1, so slot 0 of the table is left as it was.
  void Articles(int count) {
    issue.ArticleCount = static_cast<std::uint16_t>(count);
    for (std::size_t n = 1; n <= static_cast<std::size_t>(count); ++n)
      issue.ArticleTable[n] = {"A.TXT", "Article " + std::to_string(n)};
  }
  index::Issue issue;

  KeySnapshots snapshots{device};
};

struct PositionCase {
  const char* name;
  int left, top;  // as the index gives them
  int count;      // articles: four make a window of 6 rows, ten one of 11
  int wantLeft, wantTop;
};

// GoogleTest finds this by the argument's type and prints the case name in a failure, not the raw
// bytes of the struct.
void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }

// Names a parameterised test after its case.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
  // GoogleTest accepts only letters, digits and underscores here, and no name twice in a suite, so
  // a new case must keep to that.
  return param.param.name;
}

class MenuPosition : public MenuPlacement, public ::testing::WithParamInterface<PositionCase> {};

// The window is 61 columns wide: it fits with its left border in columns 1 to 20, and with
// four items (6 rows) its top border on rows 1 to 20, with ten (11 rows) on rows 1 to 15.
const PositionCase PositionCases[] = {
    {"InRange", 10, 5, 4, 10, 5},
    {"AtLeftEdge", 1, 5, 4, 1, 5},
    {"AtRightEdge", 20, 5, 4, 20, 5},
    {"AtTopEdge", 10, 1, 4, 10, 1},
    {"AtBottomEdge", 10, 20, 4, 10, 20},
    {"AtBottomEdgeFullWindow", 20, 15, 10, 20, 15},
    {"OnePastLeft", 0, 5, 4, 1, 5},
    {"OnePastRight", 21, 5, 4, 20, 5},
    {"OnePastTop", 10, 0, 4, 10, 1},
    {"OnePastBottom", 10, 21, 4, 10, 20},
    {"FullWindowOnePastBottom", 20, 16, 10, 20, 15},
    {"BothZero", 0, 0, 4, 1, 1},
    {"FarPastRight", 200, 5, 4, 20, 5},
    {"FarPastBottom", 10, 100, 4, 10, 20},
    // 266 and 261 are 10 and 5 again as bytes.
    {"PastAByteRight", 266, 261, 4, 20, 20},
    {"Negative", -5, -3, 4, 1, 1},
    {"NegativeByteOfAFit", -246, -251, 4, 1, 1},
    {"Int16Min", Int16Min, Int16Min, 4, 1, 1},
    {"Int16Max", Int16Max, Int16Max, 4, 20, 20},
    {"Int16MinLeftMaxTop", Int16Min, Int16Max, 10, 1, 15},
    {"Int16MaxLeftMinTop", Int16Max, Int16Min, 1, 20, 1},
};

TEST_P(MenuPosition, WindowLiesOnTheScreenAndTakesKeys) {
  const PositionCase& c = GetParam();
  Articles(c.count);
  // Every table value fits in 16 bits, so the cast changes none: 266 reaches the menu as 266, not
  // as 10.
  issue.MenuLeft = static_cast<std::int16_t>(c.left);
  issue.MenuTop = static_cast<std::int16_t>(c.top);
  // Both keys are queued beforehand because ShowArticleMenu returns only once the menu is done.
  device.PushScan(platform::scan::Down);
  device.PushKey(platform::KeyEnter);
  index::ShowArticleMenu(run, issue);

  // Stops the test here on failure, since both snapshots are indexed below.
  ASSERT_EQ(snapshots.atKey.size(), 2u) << "the menu did not take both keys";
  // At most nine items show at once, plus two border rows. Four articles from row 5 end at 5 + 4 +
  // 1 = 10; ten from row 15 end at 15 + 9 + 1 = 25.
  const int bottom = c.wantTop + std::min(c.count, 9) + 1;
  const index::WindowPlace want{c.wantLeft, c.wantTop, c.wantLeft + 60, bottom};
  const Screen& opened = snapshots.atKey[0];
  const Screen& moved = snapshots.atKey[1];
  EXPECT_TRUE(FrameAt(opened, want));
  // The eight letters are centred in 61 columns: (61 - 8) / 2 rounds down to 26, so a window at
  // column 10 has its title in columns 36 to 43.
  EXPECT_EQ(Text(opened, c.wantTop, c.wantLeft + 26, 8), "Contents");
  EXPECT_EQ(Char(opened, c.wantTop + 1, c.wantLeft + 1), '1');
  EXPECT_EQ(Attr(opened, c.wantTop + 1, c.wantLeft + 1), BarColour);
  // Down moved the bar to item 2, or with one item round to itself.
  const int barRow = c.wantTop + (c.count > 1 ? 2 : 1);
  EXPECT_EQ(Attr(moved, barRow, c.wantLeft + 1), BarColour);
  // Offset 59 is the last cell inside the right border, so the bar is checked at both of its ends.
  EXPECT_EQ(Attr(moved, barRow, c.wantLeft + 59), BarColour);
  if (c.count > 1) {
    EXPECT_NE(Attr(moved, c.wantTop + 1, c.wantLeft + 1), BarColour);
  }

  EXPECT_FALSE(run.QuitRequested);
  // Down and then Enter chooses article 2; a lone article stays chosen as 1.
  EXPECT_EQ(run.ChosenArticle, c.count > 1 ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Positions, MenuPosition, ::testing::ValuesIn(PositionCases),
                         CaseName<PositionCase>);

// ---- windows larger than the screen, placed and then drawn

struct SizeCase {
  const char* name;
  // The height doubles as the number of items when the list is drawn.
  int left, top, width, height;
  index::WindowPlace want;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class WindowSize : public MenuPlacement, public ::testing::WithParamInterface<SizeCase> {};

// A size is first cut to 80 by 25, then the window is moved until it fits. Width 100 from column 5
// becomes 80, which fits only from column 1; 25 rows from row 2 move up to row 1, while 30 columns
// from 10 stay and end at 39.
const SizeCase SizeCases[] = {
    {"ScreenWideMovedLeft", 3, 5, 80, 6, {1, 5, 80, 10}},
    {"WiderThanTheScreen", 5, 5, 100, 6, {1, 5, 80, 10}},
    {"WiderFromFarRight", Int16Max, 5, 100, 6, {1, 5, 80, 10}},
    {"AllRowsMovedUp", 10, 2, 30, 25, {10, 1, 39, 25}},
    {"TallerThanTheRows", 10, 5, 30, 30, {10, 1, 39, 25}},
    {"TallerFromFarAbove", 10, Int16Min, 30, 30, {10, 1, 39, 25}},
    {"BothLarger", Int16Min, Int16Max, 200, 200, {1, 1, 80, 25}},
};

std::string ItemText(std::uint16_t n) { return "Item " + std::to_string(n); }

TEST_P(WindowSize, CutToTheScreen) {
  const SizeCase& c = GetParam();
  const index::WindowPlace place = index::PlaceWindow(c.left, c.top, c.width, c.height);
  EXPECT_EQ(place.left, c.want.left);
  EXPECT_EQ(place.top, c.want.top);
  EXPECT_EQ(place.right, c.want.right);
  EXPECT_EQ(place.bottom, c.want.bottom);

  // Drawn by the list with as many items as rows, the frame stands on those cells.
  const auto count = static_cast<std::uint16_t>(c.height);
  // Braced initialisers refuse an int that might not fit a byte. Places on the screen go no higher
  // than 80, so nothing is lost.
  auto byte = [](int v) { return static_cast<std::uint8_t>(v); };
  device.PushScan(platform::scan::Down);
  device.PushKey(platform::KeyEnter);
  const platform::PickResult result = platform::PickList({.itemText = ItemText,
                                                          .count = count,
                                                          .left = byte(place.left),
                                                          .top = byte(place.top),
                                                          .right = byte(place.right),
                                                          .bottom = byte(place.bottom),
                                                          .framed = true,
                                                          .colours = index::MenuColours});
  ASSERT_TRUE(result.opened);
  ASSERT_EQ(snapshots.atKey.size(), 2u);
  EXPECT_TRUE(FrameAt(snapshots.atKey[0], c.want));
  // The top border is followed by item 1 and then item 2, so after Down the bar is two rows below
  // the top.
  EXPECT_EQ(Attr(snapshots.atKey[1], c.want.top + 2, c.want.left + 1), BarColour);
  EXPECT_EQ(result.choice, 2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowSize, ::testing::ValuesIn(SizeCases), CaseName<SizeCase>);

// ---- screens of other heights: the window stays above the message line

struct HeightCase {
  const char* name;
  int rows;  // the screen's height
  int top, height;
  int wantTop, wantBottom;
};

void PrintTo(const HeightCase& c, std::ostream* os) { *os << c.name; }

class WindowHeight : public MenuPlacement, public ::testing::WithParamInterface<HeightCase> {};

// Except at 25 rows, the last usable row is one above the bottom. With 24 rows that is 23, so 11
// rows asked for at 15 would end at 25 and move up to 13. With 12 rows a height of 30 is cut to
// 11, rows 1 to 11.
const HeightCase HeightCases[] = {
    // On 25 rows a window may stand on the message line, as it always could.
    {"Rows25OnTheMessageLine", 25, 15, 11, 15, 25},
    {"Rows24MovedUp", 24, 15, 11, 13, 23},
    {"Rows24FitsAsAsked", 24, 5, 6, 5, 10},
    {"Rows24FullWindowAtTop14", 24, 14, 11, 13, 23},
    {"Rows26OnTheImage", 26, 15, 11, 15, 25},
    {"Rows50LowerDown", 50, 30, 11, 30, 40},
    {"Rows50MovedUp", 50, 45, 11, 39, 49},
    {"Rows50FromFarBelow", 50, Int16Max, 11, 39, 49},
    {"Rows12Clipped", 12, 5, 30, 1, 11},
    {"Rows12MovedUp", 12, 5, 11, 1, 11},
};

TEST_P(WindowHeight, KeepsOffTheMessageLineExceptAt25Rows) {
  const HeightCase& c = GetParam();
  // Must come before PlaceWindow, whose result depends on the height in force.
  platform::SetScreenRows(c.rows);
  const index::WindowPlace place = index::PlaceWindow(10, c.top, 61, c.height);
  EXPECT_EQ(place.top, c.wantTop);
  EXPECT_EQ(place.bottom, c.wantBottom);
  // Columns 10 to 70 fit, so a change of height must leave them as asked.
  EXPECT_EQ(place.left, 10);
  EXPECT_EQ(place.right, 70);
}

INSTANTIATE_TEST_SUITE_P(Heights, WindowHeight, ::testing::ValuesIn(HeightCases),
                         CaseName<HeightCase>);

}  // namespace
}  // namespace kova
