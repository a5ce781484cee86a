/*
 * Drives the pick list without a real screen and checks what it returns, what it draws and what it
 * leaves behind. A test queues keys, clicks, idle looks and height changes on the fixture's device
 * before it starts the pick, because the call takes them in order and comes back when one of them
 * ends it. The cells under the window are put back at the end, so drawing is checked in the
 * picture the device kept while the list was up, and restoring in the live screen afterwards. One
 * builder makes the usual request; tests change its copy where they need something else. Expected
 * cells and choices follow from a fixed window size, so that size and the numbers in the tables
 * change together.
 */
#include "platform/pick_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "tests/unit/headless.h"

namespace kova {
namespace {

using platform::PickExit;

// Distinct colours, so every cell tells which part of the window drew it.
const platform::PickColours Colours = {0x07, 0x0A, 0x0B, 0x1F, 0x05, 0x0F};
// The corners are 10, 5 and 70, 15. Inside the frame that leaves 59 columns, 11 to 69, and nine
// item rows, 6 to 14; the 59s and the scrolling results below rest on this.
constexpr int Left = 10, Top = 5, Right = Left + 60, Bottom = Top + 10;

// The number in front serves two checks: typed digits can search for an item, and FirstShown can
// read the item number back from the screen.
platform::Text Item(std::uint16_t n) { return std::to_string(n) + ". Item " + std::to_string(n); }

// A key of a script: a character, or 0 and a scan code.
struct Key {
  // Zero marks a key known by its scan code alone. Push looks at this field first, so a scan code
  // beside a nonzero character is ignored.
  std::uint8_t ch;
  std::uint8_t scan = 0;
};
Key Ch(std::uint8_t ch) { return {ch}; }
Key Sc(std::uint8_t scan) { return {0, scan}; }
const Key Enter = Ch(13), Escape = Ch(27), Up = Sc(platform::scan::Up),
          Down = Sc(platform::scan::Down), PgUp = Sc(platform::scan::PageUp),
          PgDn = Sc(platform::scan::PageDown), Home = Sc(platform::scan::Home),
          End = Sc(platform::scan::End);

// The items the move hook was called with; the fixture empties it for each test.
std::vector<int> movesSeen;
// A plain function cannot capture the test, so it reports through the vector at file level.
void RecordMove(std::uint16_t item) { movesSeen.push_back(item); }

// Items are numbered from 1, so index 0 is a filler. A pick over these names has a count of 3, not
// 4.
const char* const FruitNames[] = {"", "apple", "  Banana", "cherry"};

std::vector<Key> Times(int n, Key key) {
  return std::vector<Key>(static_cast<std::size_t>(n), key);
}
// The left list is taken by value and extended, so a shared script such as a table's keys stays as
// it was.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Queue the input first, then run the pick. The result and choice members hold the outcome of the
// latest run, and a test may run several picks in a row on the same device.
class PickListTest : public testing::HeadlessTest {
 protected:
  explicit PickListTest(bool mouse = false) : HeadlessTest(25, mouse) {}
  void SetUp() override {
    HeadlessTest::SetUp();
    // This vector is at file level and outlives the fixture object, which gtest makes anew for
    // each test; without this, moves of an earlier test would show up here.
    movesSeen.clear();
  }

  void Push(const std::vector<Key>& keys) {
    for (const Key& key : keys) key.ch ? device.PushKey(key.ch) : device.PushScan(key.scan);
  }

  // The menu's request: type-ahead and the mouse on, item 1 highlighted first.
  static platform::PickRequest Request(std::uint16_t count, const char* header = "Header",
                                       int left = Left, int top = Top) {
    // Wherever it is placed, the window spans 61 columns and 11 rows, borders included. Fields not
    // named here keep their defaults, so a test that wants a hook, exit keys, marks or work sets
    // them on the returned copy.
    return {.itemText = Item,
            .count = count,
            .left = static_cast<std::uint8_t>(left),
            .top = static_cast<std::uint8_t>(top),
            .right = static_cast<std::uint8_t>(left + 60),
            .bottom = static_cast<std::uint8_t>(top + 10),
            .framed = true,
            .colours = Colours,
            .header = header,
            .choice = 1,
            .typeAhead = true,
            .mouse = true};
  }

  // Runs the pick; `choice` and `exit` tell how it ended.
  bool Run(const platform::PickRequest& request) {
    // The result is stored even when the window did not open, which lets a test check the choice
    // and exit of a refused request.
    result = platform::PickList(request);
    choice = result.choice;
    return result.opened;
  }

  bool Pick(std::uint16_t count, const char* header = "Header", int left = Left, int top = Top) {
    return Run(Request(count, header, left, top));
  }

  // A pick of other items in the test window, type-ahead on.
  template <class ItemText>
  bool PickOf(ItemText itemText, std::uint16_t count) {
    // The empty header leaves the top border unbroken, and the mouse is off whatever the fixture
    // has, so just the items and type-ahead are in play.
    platform::PickRequest request = Request(count, "");
    request.itemText = itemText;
    request.mouse = false;
    return Run(request);
  }

  // Rows and columns count from 1. Each cell takes two bytes, the character at this offset and its
  // attribute right after it.
  static std::size_t Offset(int row, int col) {
    return static_cast<std::size_t>(platform::CellOffset(row, col));
  }

  // The item shown in the first item row, read off the screen as the list left it.
  static int FirstShown(const std::array<std::uint8_t, 4000>& screen, int top = Top) {
    // Four cells are enough for the numbers used here: stoi stops at the dot, so "12. " gives 12.
    // It throws if the row does not begin with a number, so this suits only lists made by Item.
    std::string row;
    for (int col = Left + 1; col < Left + 5; ++col)
      row.push_back(static_cast<char>(screen[Offset(top + 1, col)]));
    return std::stoi(row);
  }
  // The array holds 25 rows of 80 cells at two bytes each, 4000 bytes, so row and column must stay
  // within that. With attrs set, the second byte of each cell is gathered instead of the first.
  static std::string Cells(const std::array<std::uint8_t, 4000>& screen, int row, int col,
                           int count, bool attrs = false) {
    std::string out;
    for (int i = 0; i < count; ++i)
      out.push_back(static_cast<char>(screen[Offset(row, col + i) + (attrs ? 1u : 0u)]));
    return out;
  }

  platform::PickResult result;
  std::uint16_t choice = 0;
};

// The choice and the first item shown are both needed: the same item can be reached with the
// window scrolled differently.
struct MoveCase {
  const char* name;
  int count;
  std::vector<Key> keys;  // Enter or Escape is added when the script does not end the pick
  int choice;
  int firstShown;
};

// Found by gtest through the argument's type; without it a failing case would be printed as raw
// bytes.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

// With nine item rows, lists of up to nine items wrap at the ends and longer ones stop there. A
// page is nine items: of 20, Page Down goes from 1 to 10 with 2 on top, then to 19 with 11 on top,
// then to 20 with 12 on top. A typed search starts at the highlighted item, so in a list of 30 a
// "3" typed on item 5 finds 30 before it would come round to 3.
class PickMoves : public PickListTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(PickMoves, EndOnTheRightItem) {
  const MoveCase& c = GetParam();
  // Enter follows every script of the table, so a script must leave the list open.
  Push(c.keys + std::vector<Key>{Enter});
  ASSERT_TRUE(Pick(static_cast<std::uint16_t>(c.count)));
  EXPECT_EQ(choice, c.choice);
  EXPECT_EQ(result.exit, PickExit::Choose);
  EXPECT_EQ(result.exitKey, 13);
  EXPECT_EQ(FirstShown(device.shown), c.firstShown) << "first item shown when Enter came";
  // Nothing may be left in the queue: a script key that ended the pick early would leave the rest,
  // Enter included, waiting here.
  EXPECT_EQ(device.Pending(), 0u);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Keys, PickMoves,
    ::testing::Values(
        MoveCase{"OneItemStays", 1, {Up, Down, PgUp, PgDn, Home, End}, 1, 1},
        MoveCase{"FiveUpWraps", 5, {Up}, 5, 1},
        MoveCase{"FiveDownWraps", 5, Times(5, Down), 1, 1},
        MoveCase{"FivePageDownThenWrap", 5, {PgDn, PgDn}, 1, 1},
        MoveCase{"FivePageUpGoesFirstThenWraps", 5, {Down, Down, PgUp, PgUp}, 5, 1},
        MoveCase{"NineUpWraps", 9, {Up}, 9, 1},
        MoveCase{"TenUpAtTopDoesNothing", 10, {Up, PgUp}, 1, 1},
        MoveCase{"TenPageDown", 10, {PgDn}, 10, 2},
        MoveCase{"TwentyDownNineScrollsOne", 20, Times(9, Down), 10, 2},
        MoveCase{"TwentyEndThenDownDoesNothing", 20, {End, Down, PgDn}, 20, 12},
        MoveCase{"TwentyPageDowns", 20, {PgDn, PgDn}, 19, 11},
        MoveCase{"TwentyPageDownToLast", 20, {PgDn, PgDn, PgDn}, 20, 12},
        MoveCase{"TwentyPageUpShowsFirst", 20, {End, PgUp}, 11, 11},
        MoveCase{"TwentyPageUpsToTop", 20, {End, PgUp, PgUp, PgUp}, 1, 1},
        MoveCase{"TwentyUpFromFirstRowScrolls", 20, {End, PgUp, Up}, 10, 10},
        MoveCase{"TwentyHome", 20, {End, Home}, 1, 1},
        MoveCase{"ArrowsLeftRight", 20, {Sc(platform::scan::Right), Sc(platform::scan::Right),
                                         Sc(platform::scan::Left)}, 2, 1},
        // A notch of the wheel is one item, as an arrow key is.
        MoveCase{"WheelNotches", 20, {Sc(platform::scan::WheelDown), Sc(platform::scan::WheelDown),
                                      Sc(platform::scan::WheelUp)}, 2, 1},
        MoveCase{"WheelScrollsTheWindow", 20, Times(10, Sc(platform::scan::WheelDown)), 11, 3},
        MoveCase{"ControlUpDown", 20, {Ch(24), Ch(26), Ch(4), Ch(5), Ch(23), Ch(19), Ch(4)}, 2, 1},
        MoveCase{"ControlPages", 20, {Ch(3), Ch(3), Ch(18)}, 10, 10},
        MoveCase{"CtrlQThenCAndR", 20, {Ch(17), Ch('c')}, 20, 12},
        MoveCase{"CtrlQThenCtrlR", 20, {Ch(17), Ch('C'), Ch(17), Ch(18)}, 1, 1},
        MoveCase{"CtrlQThenOtherDoesNothing", 20, {Ch(17), Ch('x'), Ch(17), Sc(72)}, 1, 1},
        MoveCase{"OtherKeysDoNothing", 20, {Sc(platform::scan::F1), Ch(127), Ch(200), Ch(1)}, 1, 1},
        MoveCase{"TypeOneTwo", 20, {Ch('1'), Ch('2')}, 12, 4},
        MoveCase{"TypeTwoThenX", 20, {Ch('2'), Ch('x'), Ch('3')}, 3, 1},
        MoveCase{"TypeThreeFromFive", 30, {Down, Down, Down, Down, Ch('3')}, 30, 22},
        MoveCase{"TypedTextEmptiedByAKey", 20, {Ch('1'), Down, Ch('2')}, 2, 1},
        MoveCase{"TypeNumberAndTitle", 20, {Ch('1'), Ch('0'), Ch('.'), Ch(' '), Ch('i')}, 10, 2}),
    [](const auto& testCase) { return std::string(testCase.param.name); });
// clang-format on

TEST_F(PickListTest, TypeAheadIgnoresCase) {
  // The two searches differ in case both ways, "C" for cherry and "b" for Banana. The second also
  // shows that the "C" typed in the first pick is gone when a new one opens.
  auto fruit = [](std::uint16_t n) { return platform::Text(FruitNames[n]); };
  Push({Ch('C'), Enter});
  ASSERT_TRUE(PickOf(fruit, 3));
  EXPECT_EQ(choice, 3);
  Push({Ch('b'), Enter});
  ASSERT_TRUE(PickOf(fruit, 3));
  EXPECT_EQ(choice, 2) << "leading blanks of the item do not count";
}

TEST_F(PickListTest, EscapeLeavesWithTheHighlightedItem) {
  Push({Down, Down, Escape});
  ASSERT_TRUE(Pick(5));
  EXPECT_EQ(result.exit, PickExit::Leave);
  EXPECT_EQ(result.exitKey, 27);
  EXPECT_EQ(choice, 3);
}

TEST_F(PickListTest, WindowCellsAndRestoreAfterwards) {
  // A fill, a cursor place and a cursor shape unlike those the list uses, so that whatever it
  // failed to put back would show.
  platform::FillAt(2000, '.', 1, 1, 0x4E);
  platform::MoveCursor(7, 33);
  platform::SetCursorShape(platform::CursorShape::Block);
  const std::array<std::uint8_t, 4000> before = [] {
    std::array<std::uint8_t, 4000> s;
    platform::CopyScreenTo(s.data());
    return s;
  }();
  Push({Down, Enter});
  ASSERT_TRUE(Pick(3, "Contents"));
  const auto& s = device.shown;
  // Frame: three items give rows 5 to 9.
  EXPECT_EQ(Cells(s, Top, Left, 1), "\xD5");
  // The request allows the window down to row 15, but with no work to add items, three items and
  // two borders need five rows, so the bottom corners stand on row 9.
  EXPECT_EQ(Cells(s, Top, Right, 1), "\xB8");
  EXPECT_EQ(Cells(s, Top + 4, Left, 1), "\xD4");
  EXPECT_EQ(Cells(s, Top + 4, Right, 1), "\xBE");
  EXPECT_EQ(Cells(s, Top + 4, Left + 1, 59), std::string(59, '\xCD'));
  EXPECT_EQ(Cells(s, Top + 2, Left, 1) + Cells(s, Top + 2, Right, 1), "\xB3\xB3");
  EXPECT_EQ(Cells(s, Top + 4, Left, 61, true), std::string(61, '\x0A'));
  EXPECT_EQ(Cells(s, Top + 5, Left, 1), ".") << "the window shrinks to its items";
  // Header of 8 characters at Left + (61 - 8) / 2.
  EXPECT_EQ(Cells(s, Top, Left + 26, 8), "Contents");
  EXPECT_EQ(Cells(s, Top, Left + 26, 8, true), std::string(8, '\x0B'));
  // The cell just before the header is still border: the header gets no blank around it.
  EXPECT_EQ(Cells(s, Top, Left + 25, 1), "\xCD");
  // Items padded to 59 columns, the bar on item 2.
  EXPECT_EQ(Cells(s, Top + 1, Left + 1, 59), "1. Item 1" + std::string(50, ' '));
  EXPECT_EQ(Cells(s, Top + 2, Left + 1, 59, true), std::string(59, '\x1F'));
  EXPECT_EQ(Cells(s, Top + 3, Left + 1, 59, true), std::string(59, '\x07'));
  // The first cell of the screen lies outside the window, so the fill must still be there while
  // the list is up.
  EXPECT_EQ(device.shown[0], '.');
  EXPECT_EQ(platform::CurrentCursorShape(), platform::CursorShape::Block);
  EXPECT_EQ(platform::CursorRow(), 7);
  EXPECT_EQ(platform::CursorColumn(), 33);
  std::array<std::uint8_t, 4000> after;
  platform::CopyScreenTo(after.data());
  EXPECT_EQ(after, before) << "the cells under the window come back";
}

TEST_F(PickListTest, CursorHiddenWhileUp) {
  Push({Enter});
  ASSERT_TRUE(Pick(1));
  EXPECT_EQ(device.shownCursor, platform::CursorShape::Hidden) << "while the list waited";
  EXPECT_EQ(platform::CurrentCursorShape(), platform::CursorShape::Normal) << "afterwards";
}

// The column is Left + (61 - length) / 2, rounded down: 10 characters give 25 and 16 give 22. A
// header of 70 is first cut to 59, which gives 1, right after the corner.
struct HeaderCase {
  std::string header;
  int col;
  std::string shown;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.header.size() << " characters"; }

class PickHeader : public PickListTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(PickHeader, CutAndCentred) {
  Push({Enter});
  ASSERT_TRUE(Pick(1, GetParam().header.c_str()));
  const std::string& shown = GetParam().shown;
  EXPECT_EQ(Cells(device.shown, Top, GetParam().col, static_cast<int>(shown.size())), shown);
  // The neighbours on both sides prove that the header neither spills over nor is padded. They are
  // border cells, except at full width, where the header touches both corners.
  EXPECT_EQ(Cells(device.shown, Top, GetParam().col - 1, 1),
            GetParam().col == Left + 1 ? "\xD5" : "\xCD");
  EXPECT_EQ(Cells(device.shown, Top, GetParam().col + static_cast<int>(shown.size()), 1),
            shown.size() == 59 ? "\xB8" : "\xCD");
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, PickHeader,
    ::testing::Values(HeaderCase{"0123456789", Left + 25, "0123456789"},
                      HeaderCase{std::string(70, 'h'), Left + 1, std::string(59, 'h')},
                      HeaderCase{"^Not ~markup @4x", Left + 22, "^Not ~markup @4x"}));

TEST_F(PickListTest, LongItemIsCut) {
  // Items come from the item-text routine; a long one loses its end at column 59.
  auto longItem = [](std::uint16_t) { return platform::Text(70, 'x'); };
  Push({Enter});
  ASSERT_TRUE(PickOf(longItem, 1));
  // The sixtieth cell is the right border: an item that was not cut would have overwritten it.
  EXPECT_EQ(Cells(device.shown, Top + 1, Left + 1, 60), std::string(59, 'x') + "\xB3");
  EXPECT_EQ(Cells(device.shown, Top, Left + 1, 59), std::string(59, '\xCD')) << "empty header";
}

TEST_F(PickListTest, ScrollMarkWithoutMouse) {
  // Nine steps down put the bar on item 10 with items 2 to 10 in view, so there is more in both
  // directions and both arrows show.
  Push(Times(9, Down) + std::vector<Key>{Enter});
  ASSERT_TRUE(Pick(20));
  EXPECT_EQ(Cells(device.shown, Top + 10, Left + 46, 13), " \x18\x19 for more ");
  EXPECT_EQ(Cells(device.shown, Top + 10, Left + 46, 13, true), std::string(13, '\x0A'));

  // Ten items are one more than fit. At the top only the down arrow shows, at the end only the up
  // arrow; a blank takes the other's place, so the mark stays 13 columns wide.
  Push({Enter});
  ASSERT_TRUE(Pick(10));
  EXPECT_EQ(Cells(device.shown, Top + 10, Left + 46, 13), "  \x19 for more ");
  Push({End, Enter});
  ASSERT_TRUE(Pick(10));
  EXPECT_EQ(Cells(device.shown, Top + 10, Left + 46, 13), " \x18  for more ");

  Push({Enter});
  ASSERT_TRUE(Pick(9));
  EXPECT_EQ(Cells(device.shown, Top + 10, Left + 1, 59), std::string(59, '\xCD'))
      << "no mark for 9";
}

TEST_F(PickListTest, TypedTextInTheBottomBorder) {
  Push({Ch('1'), Ch('2'), Enter});
  ASSERT_TRUE(Pick(20));
  // The typed text stands between two blanks in the header's colour, and the border goes on right
  // after it in its own.
  EXPECT_EQ(Cells(device.shown, Top + 10, Left + 1, 5), " 12 \xCD");
  EXPECT_EQ(Cells(device.shown, Top + 10, Left + 1, 5, true), "\x0B\x0B\x0B\x0B\x0A");

  // The "2" moves the bar to item 2. The "x" finds nothing and clears the text, but the bar stays
  // where the last match put it.
  Push({Ch('2'), Ch('x'), Enter});
  ASSERT_TRUE(Pick(20));
  EXPECT_EQ(Cells(device.shown, Top + 10, Left + 1, 16), std::string(16, '\xCD'))
      << "a miss empties it";
  EXPECT_EQ(Cells(device.shown, Top + 10, Left + 1, 16, true), std::string(16, '\x0A'));
  EXPECT_EQ(choice, 2);

  Push(Times(4, Ch('1')) + std::vector<Key>{Enter});
  ASSERT_TRUE(Pick(20));
  EXPECT_EQ(choice, 11) << "1 and 11 match, 111 misses and leaves the bar, 1 starts anew at 11";
}

TEST_F(PickListTest, TypedTextHoldsSixteen) {
  // All items share their first 16 letters and only the 17th sets item 1 apart. Were the "q" added
  // to the search, item 1 would no longer match and the bar would go to item 2.
  auto items = [](std::uint16_t n) {
    return platform::Text(n == 1 ? "ABCDEFGHIJKLMNOP-" : "ABCDEFGHIJKLMNOPQ");
  };
  for (char c : std::string("abcdefghijklmnopq")) Push({Ch(static_cast<std::uint8_t>(c))});
  Push({Enter});
  ASSERT_TRUE(PickOf(items, 5));
  EXPECT_EQ(choice, 1) << "a 17th character is not added, so the search keeps matching item 1";
  // Five items put the bottom border on row Top + 6. The 16 cells read here are the leading blank
  // and the first 15 letters.
  EXPECT_EQ(Cells(device.shown, Top + 6, Left + 1, 16), " ABCDEFGHIJKLMNO");
}

TEST_F(PickListTest, WindowOffTheScreenIsClipped) {
  platform::FillAt(2000, '.', 1, 1, 0x07);
  Push({Down, Enter});
  // This window would reach column 100 and row 30. Item 1 is on row 21, so the last screen row,
  // 25, shows item 5 and the bar on item 2 is on row 22.
  ASSERT_TRUE(Pick(12, "Header", 40, 20));
  EXPECT_EQ(choice, 2);
  EXPECT_EQ(Cells(device.shown, 20, 40, 1), "\xD5");
  EXPECT_EQ(Cells(device.shown, 25, 41, 10), "5. Item 5 ");
  EXPECT_EQ(Cells(device.shown, 22, 80, 1, true), "\x1F") << "the bar reaches column 80";
  // In screen memory this cell comes right after column 80 of row 22, so a bar drawn at full width
  // without clipping would land here.
  EXPECT_EQ(Cells(device.shown, 23, 1, 1) + Cells(device.shown, 23, 1, 1, true), ".\x07")
      << "nothing runs on into the next row";
}

TEST_F(PickListTest, CannotOpenShowsNothingAndCountsAsLeaving) {
  // No items and no work to find any. With work set, a count of 0 does open, as the tests of work
  // below show.
  platform::PickRequest none = Request(0);
  none.choice = 4;
  // The right border 310 is 54 as a byte, left of the left one.
  platform::PickRequest wrapped = Request(5, "", 250);
  wrapped.choice = 4;
  platform::PickRequest frameOnly = Request(5);
  // Top and bottom borders on neighbouring rows leave no row for an item.
  frameOnly.bottom = static_cast<std::uint8_t>(Top + 1);
  frameOnly.choice = 4;
  for (const platform::PickRequest& request : {none, wrapped, frameOnly}) {
    EXPECT_FALSE(Run(request));
    EXPECT_EQ(result.exit, PickExit::Leave);
    // The choice comes back as it was asked for, not reset, so a caller can use it again.
    EXPECT_EQ(choice, 4);
    EXPECT_EQ(result.exitKey, 0);
  }
  EXPECT_EQ(device.flushes, 0);
  EXPECT_EQ(device.Pending(), 0u);
}

TEST_F(PickListTest, MoveHookSeesEveryPass) {
  platform::PickRequest request = Request(5);
  request.onMove = RecordMove;
  Push({Down, Down, Up, Enter});
  ASSERT_TRUE(Run(request));
  // The hook gets the item moved to, once for each move. Opening on item 1 and choosing with Enter
  // do not call it.
  EXPECT_EQ(movesSeen, (std::vector<int>{2, 3, 2}));
}

TEST_F(PickListTest, MoveHookMayCaptureItsCaller) {
  std::vector<int> seen;
  platform::PickRequest request = Request(20);
  request.onMove = [&seen](std::uint16_t item) { seen.push_back(item); };
  Push({End, Home, Enter});
  ASSERT_TRUE(Run(request));
  // End and Home are one move each, however many items they pass over.
  EXPECT_EQ(seen, (std::vector<int>{20, 1}));
}

// A change of the screen's height closes the list so that its caller can place it anew:
// the cells under it come back, and the highlighted item is kept for the next open.
TEST_F(PickListTest, ANewHeightClosesTheListWithTheHighlightedItem) {
  platform::FillAt(2000, '.', 1, 1, 0x07);
  std::array<std::uint8_t, 4000> before;
  platform::CopyScreenTo(before.data());
  Push({Down, Down});
  // The height change stands between the keys: the two Downs before it have moved the bar to item
  // 3, and the Down and Enter after it must not be read by this pick.
  device.PushResize(40);
  Push({Down, Enter});
  ASSERT_TRUE(Pick(5));
  EXPECT_EQ(result.exit, PickExit::Resized);
  EXPECT_EQ(result.exitKey, 0);
  EXPECT_EQ(choice, 3);
  ASSERT_EQ(platform::ScreenRows(), 40);
  // At 40 rows the screen takes more than the 4000 bytes saved before, so the buffer is sized anew
  // and only the first 25 rows are compared.
  std::vector<std::uint8_t> after(platform::ScreenBytes());
  platform::CopyScreenTo(after.data());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()))
      << "the cells under the window come back";
  EXPECT_EQ(device.Pending(), 2u) << "the keys after the change are left for the next open";

  platform::PickRequest again = Request(5);
  // The second open starts on item 3, where the first was closed; the Down still waiting takes it
  // to 4 and Enter chooses that.
  again.choice = result.choice;
  ASSERT_TRUE(Run(again));
  EXPECT_EQ(result.exit, PickExit::Choose);
  EXPECT_EQ(choice, 4);
}

TEST_F(PickListTest, AHeightChangedBeforeTheOpenDoesNotCloseIt) {
  device.PushResize(30);
  // This look takes the height change out of the queue and applies it, yet reports no key. The
  // list then opens on a screen that already has 30 rows and has no change left to react to.
  EXPECT_FALSE(platform::KeyWaiting());
  ASSERT_EQ(platform::ScreenRows(), 30);
  Push({Down, Enter});
  ASSERT_TRUE(Pick(5));
  EXPECT_EQ(result.exit, PickExit::Choose);
  EXPECT_EQ(choice, 2);
}

class PickMouse : public PickListTest {
 protected:
  PickMouse() : PickListTest(true) {}
  // Column comes before row here, the other way round from Cells and Offset.
  void Click(int button, int col, int row) { device.PushClick(button, col, row); }
};

TEST_F(PickMouse, ClickMovesThenSecondClickChooses) {
  // Row Top + 4 is item 4. The first click moves the bar there from item 1; the second, on the
  // same row but another column, chooses it.
  Click(1, Left + 5, Top + 4);
  device.PushIdle();
  Click(1, Left + 20, Top + 4);
  ASSERT_TRUE(Pick(5));
  EXPECT_EQ(choice, 4);
  EXPECT_EQ(result.exit, PickExit::Choose);
  EXPECT_EQ(result.exitKey, 0) << "a button ended it";
  EXPECT_TRUE(device.mouseReportsOn);
}

// The clicks and the lone press aim at rows other than item 1's, so any of them that counted as a
// choice of row would take the bar away from item 1.
TEST_F(PickMouse, ClicksThatDoNothing) {
  Click(1, Left + 59, Top + 3);                  // last column of the interior
  Click(1, Left, Top + 3);                       // left border
  Click(1, Left + 5, Top + 7);                   // below the items
  Click(3, Left + 5, Top + 3);                   // middle button
  Click(1, Right, Top + 2);                      // right border of a list that does not scroll
  device.PushMouse(1, true, Left + 5, Top + 3);  // a press alone is not a click
  device.PushIdle();
  Push({Enter});
  ASSERT_TRUE(Pick(5));
  EXPECT_EQ(choice, 1);
}

TEST_F(PickMouse, RightButtonLeaves) {
  Push({Down});
  // The pointer is in the screen's corner, outside the window: the right button leaves from there
  // too.
  Click(2, 1, 1);
  ASSERT_TRUE(Pick(5));
  EXPECT_EQ(result.exit, PickExit::Leave);
  EXPECT_EQ(result.exitKey, 0) << "a button ended it";
  EXPECT_EQ(choice, 2);
}

TEST_F(PickMouse, BothButtonsTogetherAreHelp) {
  // Both buttons go down before either comes up. The pointer is on item 2, so a left click that
  // counted would move the bar, and a right one would end the pick with Leave.
  device.PushMouse(1, true, Left + 5, Top + 2);
  device.PushMouse(2, true, Left + 5, Top + 2);
  device.PushMouse(1, false, Left + 5, Top + 2);
  device.PushMouse(2, false, Left + 5, Top + 2);
  Push({Enter});
  ASSERT_TRUE(Pick(5));
  EXPECT_EQ(result.exit, PickExit::Choose) << "the chord neither leaves nor moves";
  EXPECT_EQ(choice, 1);
}

TEST_F(PickMouse, CornersAndSlider) {
  Push({Enter});
  ASSERT_TRUE(Pick(20));
  // With the mouse on and more items than rows, the right corners become scroll arrows and the
  // right border carries the slider, in place of the text mark.
  EXPECT_EQ(Cells(device.shown, Top, Right, 1), "\x18");
  EXPECT_EQ(Cells(device.shown, Top + 10, Right, 1), "\x19");
  EXPECT_EQ(Cells(device.shown, Top + 1, Right, 1), "\xB2");
  EXPECT_EQ(Cells(device.shown, Top + 10, Left + 46, 13), std::string(13, '\xCD'))
      << "no text mark";

  // Item 11 of 20: slider at row Top + 1 + (10 * 8) / 19 = Top + 5.
  Push({Times(10, Down) + std::vector<Key>{Enter}});
  ASSERT_TRUE(Pick(20));
  EXPECT_EQ(Cells(device.shown, Top + 5, Right, 1), "\xB2");
  EXPECT_EQ(Cells(device.shown, Top + 1, Right, 1), "\xB3") << "the old slider row is put back";
  EXPECT_EQ(Cells(device.shown, Top + 5, Right, 1, true), "\x0A");
}

TEST_F(PickMouse, CornerClicksAndSliderClick) {
  // Each corner click moves one item: down to 2, down to 3, up to 2.
  Click(1, Right, Top + 10);  // down corner
  Click(1, Right, Top + 10);
  Click(1, Right, Top);  // up corner
  Push({Enter});
  ASSERT_TRUE(Pick(20));
  EXPECT_EQ(choice, 2);

  Click(1, Right, Top + 9);  // the slider's last row: the last item
  Push({Enter});
  ASSERT_TRUE(Pick(20));
  EXPECT_EQ(choice, 20);
  EXPECT_EQ(FirstShown(device.shown), 12);

  // The click is four rows below the slider's top. Item 11 stands there, 10 * 8 / 19 = 4, while
  // item 10 gives 9 * 8 / 19 = 3, so 11 is the first.
  Click(1, Right, Top + 5);  // row 5 of 9: the first item whose slider stands there
  Push({Enter});
  ASSERT_TRUE(Pick(20));
  EXPECT_EQ(choice, 11);
  EXPECT_EQ(Cells(device.shown, Top + 5, Right, 1), "\xB2");
}

TEST_F(PickMouse, SliderClickOnAListOfOneItemRow) {
  // Framed with room for one item of three: every item's slider stands on that one row.
  Click(1, Right, Top + 1);
  Push({Enter});
  platform::PickRequest request = Request(3);
  request.bottom = Top + 2;
  // The pick starts on the last item, so that ending on item 1 can only come from the click.
  request.choice = 3;
  ASSERT_TRUE(Run(request));
  EXPECT_EQ(choice, 1);
}

TEST_F(PickMouse, ClickOnAScrolledListPicksTheShownItem) {
  Push({End});
  // After End the rows show items 12 to 20, so the first row is item 12, not item 1: one click
  // moves there and the next chooses.
  Click(1, Left + 3, Top + 1);
  Click(1, Left + 3, Top + 1);
  ASSERT_TRUE(Pick(20));
  EXPECT_EQ(choice, 12);
}

TEST_F(PickMouse, PressesDoNotOutliveThePick) {
  Click(1, Left + 3, Top + 2);
  Click(1, Left + 3, Top + 2);
  ASSERT_TRUE(Pick(5));
  std::uint16_t count, col, row;
  // Both clicks were meant for the list. A press still held here would be taken by whoever asks
  // for the mouse next.
  EXPECT_FALSE(platform::TakeMousePress(1, count, col, row));
}

// Each pick is what its request says: what an earlier one asked for, its mouse included,
// does not carry over.
TEST_F(PickMouse, APlainRequestAfterAFullOneGetsNoneOfItsSettings) {
  platform::PickRequest full = Request(20);
  full.onMove = RecordMove;
  Push({Down, Escape});
  ASSERT_TRUE(Run(full));  // type-ahead and the mouse on
  // Fixes what the hook saw in the first pick. The later check expects the same single entry,
  // although the second pick makes a move to item 2 as well.
  ASSERT_EQ(movesSeen, std::vector<int>{2});

  // The mouse is still there, but a request without it does not read it.
  platform::PickRequest plain = Request(20, "");
  plain.typeAhead = false;
  plain.mouse = false;
  // Were typed characters searched, "12" would take the bar to item 12 and Down on to 13. Ending
  // on 2 shows that only Down counted.
  Push({Ch('1'), Ch('2'), Down, Enter});
  ASSERT_TRUE(Run(plain));
  EXPECT_EQ(choice, 2) << "typed characters do not search";
  EXPECT_EQ(movesSeen, std::vector<int>{2}) << "nor does the old hook see the moves";
  EXPECT_EQ(Cells(device.shown, Top, Right, 1), "\xB8") << "no scroll arrows for the mouse";
  EXPECT_EQ(Cells(device.shown, Top + 10, Left + 46, 13), "  \x19 for more ");

  // On item 3, two clicks that counted would move there and choose it before Enter was read.
  Click(1, Left + 5, Top + 3);
  Click(1, Left + 5, Top + 3);
  Push({Enter});
  ASSERT_TRUE(Run(plain));
  EXPECT_EQ(choice, 1) << "clicks are not read";
}

TEST_F(PickMouse, ClickOutsideTheScreenDoesNothing) {
  Click(1, 85, 22);  // inside the clipped part of the window: item 2 if it counted
  // Row 26 would be item 6's row, but it lies just below the 25-row screen.
  Click(1, 43, 26);
  device.PushIdle();
  Push({Enter});
  ASSERT_TRUE(Pick(20, "H", 40, 20));
  EXPECT_EQ(choice, 1);
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

// ---- exit keys and work: the library's lists

TEST_F(PickListTest, ExitKeysEndThePickUnlessTypedTextIsPending) {
  auto fruit = [](std::uint16_t n) { return platform::Text(FruitNames[n]); };
  // Each case is a pick of its own, starting on item 1 with no typed text. An exit key ends the
  // pick and still reports the highlighted item, so Down and "/" give item 2.
  struct {
    std::vector<Key> keys;
    PickExit exit;
    int exitKey, choice;
  } cases[] = {
      {{Ch('s')}, PickExit::Key, 's', 1},
      {{Down, Ch('/')}, PickExit::Key, '/', 2},
      // After "c" the "s" is type-ahead: no item starts with "CS", so the typed text goes.
      {{Ch('c'), Ch('s'), Enter}, PickExit::Choose, 13, 3},
      // A letter that is no exit key is type-ahead as always.
      {{Ch('b'), Enter}, PickExit::Choose, 13, 2},
  };
  for (const auto& c : cases) {
    Push(c.keys);
    platform::PickRequest request = Request(3, "");
    request.itemText = fruit;
    // The "S" listed here also answers to a typed "s", and exitKey gives the character as typed.
    request.exitKeys = "S/";
    ASSERT_TRUE(Run(request));
    EXPECT_EQ(result.exit, c.exit) << c.exitKey;
    EXPECT_EQ(result.exitKey, c.exitKey);
    EXPECT_EQ(choice, c.choice);
  }
}

// Work that finds one item per call, up to `total`; it counts its calls.
struct Finder {
  std::uint16_t total;
  int calls = 0;
  // Returns whether there is more to find. With a total of 3 the calls make the count 1, 2 and 3
  // and return true, true and false; calls goes on counting even past the end, which exposes a
  // list that does not stop.
  bool operator()(std::uint16_t& count) {
    ++calls;
    if (count < total) ++count;
    return count < total;
  }
};

TEST_F(PickListTest, WorkFillsAnOpenWindowThatKeepsItsHeight) {
  platform::PickRequest request = Request(0, "Hits");
  // Keys that wait come before the work: Down and Enter on no items do nothing.
  Finder early{3};
  // Passed by reference because the test reads the call count afterwards; a copy would keep its
  // count to itself.
  request.work = std::ref(early);
  Push({Down, Enter, Escape});
  ASSERT_TRUE(Run(request));
  EXPECT_EQ(result.exit, PickExit::Leave);
  EXPECT_EQ(early.calls, 0);

  // Each look that finds no input lets the work find one more item, until it is done; the
  // window keeps its nine item rows, blank below the items, the bar on the first.
  Finder finder{3};
  request.work = std::ref(finder);
  // Five idle looks for three items: the last two are there to show that the work is not called
  // again once it has returned false.
  device.PushIdle(5);
  Push({Escape});
  platform::FillAt(2000, '#', 1, 1, 0x07);
  std::array<std::uint8_t, 4000> shown{};
  ASSERT_TRUE(Run(request));
  EXPECT_EQ(finder.calls, 3) << "the work ran past its end, or not to it";
  std::copy_n(device.shown.begin(), shown.size(), shown.begin());
  EXPECT_EQ(Cells(shown, Top + 1, Left + 1, 9), "1. Item 1");
  EXPECT_EQ(Cells(shown, Top + 1, Left + 1, 1, true), "\x1F");
  EXPECT_EQ(Cells(shown, Top + 3, Left + 1, 9), "3. Item 3");
  EXPECT_EQ(Cells(shown, Top + 4, Left + 1, 9), std::string(9, ' '));
  EXPECT_EQ(Cells(shown, Top + 9, Left + 1, 9), std::string(9, ' '));
  // A list filled by work keeps its bottom border on the row the request gave, unlike a finished
  // list of three items, which shrinks to row 9.
  EXPECT_EQ(Cells(shown, Bottom, Left, 1), "\xD4") << "the window lost its height";
  EXPECT_EQ(result.exit, PickExit::Leave);
  EXPECT_EQ(choice, 1);
}

TEST_F(PickListTest, WorkItemsCanBeChosen) {
  Finder finder{4};
  platform::PickRequest request = Request(0, "Hits");
  request.work = std::ref(finder);
  // The idle looks come first, so all four items exist before the keys are read. On a list still
  // empty the Downs would do nothing.
  device.PushIdle(4);
  Push({Down, Down, Enter});
  ASSERT_TRUE(Run(request));
  EXPECT_EQ(result.exit, PickExit::Choose);
  EXPECT_EQ(choice, 3);
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

TEST_F(PickListTest, MarkedSpansTakeTheMarkedColours) {
  platform::PickRequest request = Request(3, "");
  // Item 2 marks "Item", item 3 a span running past the window, item 1 none.
  request.itemMark = [](std::uint16_t n) -> platform::PickSpan {
    // The span is an offset from 0 and a length: "2. " takes cells 0 to 2, so "Item" starts at 3
    // and is 4 long.
    if (n == 2) return {3, 4};
    if (n == 3) return {57, 100};
    return {};
  };
  testing::KeySnapshots snapshots{device};
  // From here the platform reads its input through the wrapper, which keeps the screen as it is
  // when each key is taken. Keys are still queued on the fixture's device.
  platform::StartPlatform(snapshots);
  Push({Down, Enter});
  ASSERT_TRUE(Run(request));
  ASSERT_EQ(snapshots.atKey.size(), 2u);
  const auto& shown = snapshots.atKey[1];  // as Enter came, the bar on item 2
  const auto attrs = [&](int row, int col, int count) {
    return Cells(shown, row, col, count, true);
  };
  EXPECT_EQ(attrs(Top + 1, Left + 1, 8), std::string(8, '\x07'));
  // Three cells of plain bar, four marked, then plain bar again: under the bar a mark has a colour
  // of its own, 0F, not the 05 it has on other rows.
  EXPECT_EQ(attrs(Top + 2, Left + 1, 8), "\x1F\x1F\x1F\x0F\x0F\x0F\x0F\x1F") << "under the bar";
  // The first cell read is offset 56, just before the span. Of its 100 cells only offsets 57 and
  // 58 lie inside the 59 columns, so two are coloured.
  EXPECT_EQ(attrs(Top + 3, Left + 57, 3), "\x07\x05\x05");
  EXPECT_EQ(Cells(shown, Top + 3, Right, 1), "\xB3") << "the span ran over the frame";
}

}  // namespace
}  // namespace kova
