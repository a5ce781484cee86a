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

// Reads the scroll position back from the screen, not from the viewer's state, which is local to
// ViewArticle and gone once it returns.
class Viewer : public testing::ArticleTest {
 protected:
  // The default leaves the mouse off for the keyboard tests; ViewerMouse passes true.
  explicit Viewer(bool mouse = false) : ArticleTest(mouse) {}
  // The line number on a text row, 0 for a blank row.
  static int LineOnRow(int row) {
    const std::string text = RowText(row);
    return text.rfind("Line ", 0) == 0 ? std::stoi(text.substr(5, 4)) : 0;
  }
  static int TopLineShown() { return LineOnRow(24) - 24; }
};

// A page is 24 lines and the lowest position is the line count less 24, but not below 0. With 100
// lines End gives 76, and PageUp from there 52; with 27 lines End gives 3 and Down stays there.
TEST_F(Viewer, KeysScrollAndEscapeGivesEveryLineBack) {
  // clang-format off
  const struct {
    int lines;
    std::vector<std::uint8_t> scans;
    int top;
  } cases[] = {
      {100, {scan::PageDown, scan::PageDown}, 48},
      {100, {scan::End, scan::Up, scan::Up}, 74},
      {100, {scan::End, scan::Down}, 76},
      {100, {scan::End, scan::Home, scan::Down}, 1},
      {100, {scan::End, scan::PageUp}, 52},
      {100, {scan::PageDown, scan::PageUp, scan::Up}, 0},
      {100, {scan::F1, scan::Left, scan::Insert}, 0},
      {27, {scan::End, scan::Down}, 3},
      {25, {scan::End, scan::Down}, 1},
      {24, {scan::End, scan::PageDown, scan::Down}, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    WriteNumberedArticle(c.lines);
    // Taken before the load charges the heap for the lines. ReleaseLines at the end of the viewing
    // has to bring the total back to this figure.
    const std::size_t before = platform::HeapFreeTotal();
    for (std::uint8_t s : c.scans) device.PushScan(s);
    // Neither x nor Enter has a scroll rule or a command, so the position reached by the scans
    // must survive both.
    device.PushKey('x');
    device.PushKey(platform::KeyEnter);
    device.PushKey(platform::KeyEscape);
    View();
    EXPECT_EQ(TopLineShown(), c.top) << c.lines;
    EXPECT_EQ(platform::HeapFreeTotal(), before) << c.lines;
    EXPECT_EQ(device.Pending(), 0u);
  }
}

// The keys of the pagers, beside KOVA's own, and the wheel's three lines a notch; q leaves
// as Escape does (the Escape pushed after it is left waiting).
TEST_F(Viewer, PagerKeysAndTheWheel) {
  // Either ch holds a plain key, or ch is 0 and scan holds an extended one.
  struct Key {
    std::uint8_t ch;
    std::uint8_t scan = 0;
  };
  const Key space{' '}, f{'f'}, b{'b'}, j{'j'}, k{'k'}, g{'g'}, G{'G'}, lt{'<'}, gt{'>'},
      end{0, scan::End}, down{0, scan::WheelDown}, up{0, scan::WheelUp};
  // clang-format off
  const struct {
    // The expected tops follow from the same bounds: with 30 lines the second f stops at 30 - 24 =
    // 6, and at the end of 100 lines a wheel notch down stays at 76 before the notch up gives 73.
    // Capitals F, B, J and K do nothing because the pager rules are looked up with the key as
    // typed, before upper-casing.
    const char* what;
    int lines;
    std::vector<Key> keys;
    int top;
  } cases[] = {
      {"space pages down",         100, {space, space}, 48},
      {"f pages down, b up",       100, {f, f, b}, 24},
      {"b at the top",             100, {b}, 0},
      {"j and k a line",           100, {j, j, j, k}, 2},
      {"k at the top",             100, {k}, 0},
      {"G the end, g the top",     100, {G, k, g}, 0},
      {"G the end",                100, {G, k}, 75},
      {"> the end, < the top",     100, {gt, k, k, lt, j}, 1},
      {"f stops at the end",       30,  {f, f}, 6},
      {"upper case is not less's", 100, {{'F'}, {'B'}, {'J'}, {'K'}}, 0},
      {"the wheel, three lines",   100, {down, down, up}, 3},
      {"the wheel at the end",     100, {end, down, up}, 73},
      {"the wheel near the end",   27,  {down}, 3},
      {"the wheel at the top",     100, {up}, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    WriteNumberedArticle(c.lines);
    for (const Key& key : c.keys) key.ch ? device.PushKey(key.ch) : device.PushScan(key.scan);
    device.PushKey('q');
    device.PushKey(platform::KeyEscape);
    View();
    EXPECT_EQ(TopLineShown(), c.top) << c.what;
    // Just the Escape may remain. A count of 0 would mean q was ignored and the Escape ended the
    // viewing; a higher one, that keys before q were not served.
    EXPECT_EQ(device.Pending(), 1u) << c.what << ": q did not leave, or left too early";
    View();  // takes the Escape left waiting
  }
}

// / searches as S does, and n again as A does; N, which less searches backwards with, does
// nothing.
TEST_F(Viewer, SlashSearchesAndNSearchesAgain) {
  const struct {
    const char* keys;
    int top;
  } cases[] = {
      {"/Line 005\r", 49}, {"/Line 005\rn", 50}, {"/Line 005\rnn", 51},
      {"S005\rn", 49},     {"/Line 005\rN", 49},
  };
  for (const auto& c : cases) {
    WriteNumberedArticle(100);
    // The characters up to \r are the search text; an n or N after it is read as a command again.
    for (const char* key = c.keys; *key != '\0'; ++key)
      device.PushKey(static_cast<std::uint8_t>(*key));
    device.PushKey(platform::KeyEscape);
    View();
    EXPECT_EQ(TopLineShown(), c.top) << c.keys;
  }
}

// What the viewer leaves on the screen at Escape: the page it ended on, repainted.
TEST_F(Viewer, TheFirstPageStartsAtLine1AndEndBringsTheLastLineToRow24) {
  // An article that fits on one page, here 24 or 5 lines, has an empty position and keeps the top
  // marker even after End, since its top line stays 0.
  const struct {
    int lines;
    std::vector<std::uint8_t> scans;  // then Escape
    int row1, row24;                  // the lines shown; 0 for a blank row
    const char* position;             // ends at column 57
    const char* marker;               // columns 58-74
  } cases[] = {
      {25, {}, 1, 24, "Line 1 of 25", "  * Top of file *"},
      {25, {scan::End}, 2, 25, "Line 2 of 25", "  * End of file *"},
      {25, {scan::End, scan::Home}, 1, 24, "Line 1 of 25", "  * Top of file *"},
      {24, {scan::End}, 1, 24, "", "  * Top of file *"},
      {100, {scan::End}, 77, 100, "Line 77 of 100", "  * End of file *"},
      {5, {scan::End}, 1, 0, "", "  * Top of file *"},
  };
  for (const auto& c : cases) {
    WriteNumberedArticle(c.lines);
    for (std::uint8_t s : c.scans) device.PushScan(s);
    device.PushKey(platform::KeyEscape);
    View();
    const std::string what =
        std::to_string(c.lines) + " lines, " + std::to_string(c.scans.size()) + " keys";
    EXPECT_EQ(LineOnRow(1), c.row1) << what;
    EXPECT_EQ(LineOnRow(24), c.row24) << what;
    const std::string bar = RowText(25);
    const std::string position = c.position;
    // The position is right-aligned in columns 38 to 57, so the padding is compared as well;
    // leftovers of a longer position would fail here.
    EXPECT_EQ(bar.substr(37, 20), std::string(20 - position.size(), ' ') + position) << what;
    EXPECT_EQ(bar.substr(57, 17), c.marker) << what;
  }
  // A short article shows whole, with blank rows under it.
  WriteNumberedArticle(5);
  device.PushKey(platform::KeyEscape);
  View();
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(LineOnRow(row), row);
  EXPECT_EQ(RowText(6), std::string(80, ' '));
}

// The byte after an extended key's 0 is stored in LastKey as well, and the loop compares LastKey
// with Escape without knowing which kind of key it came from.
TEST_F(Viewer, AnExtendedKeyWithScanCode27EndsTheViewerToo) {
  WriteNumberedArticle(30);
  device.PushScan(27);
  View();
  EXPECT_EQ(device.Pending(), 0u);
}

// Writes the 100-line article once in SetUp, as the mouse tests view the same file, some of them
// several times.
class ViewerMouse : public Viewer {
 protected:
  ViewerMouse() : Viewer(true) {}
  void SetUp() override {
    Viewer::SetUp();
    platform::StartMouseEvents();
    WriteNumberedArticle(100);
  }
  // PgDn twice by key first, so both page directions show.
  void FromTopLine48() {
    device.PushScan(scan::PageDown);
    device.PushScan(scan::PageDown);
  }
};

// Starting from 48 leaves room for a whole page either way: columns 6 to 9 of the bar give 24 and
// columns 11 to 14 give 72. The columns just outside, 5, 10 and 15, pin the edges of the zones.
// Rows 1 and 24 scroll one line at whatever column, and the rows between do nothing.
TEST_F(ViewerMouse, CommandBarZonesAndTextRows) {
  const struct {
    int col;
    int row;
    int top;
  } cases[] = {
      {5, 25, 48},  {6, 25, 24},  {9, 25, 24},  {10, 25, 48}, {11, 25, 72},
      {14, 25, 72}, {15, 25, 48}, {37, 25, 48}, {80, 25, 48}, {40, 2, 48},
      {40, 23, 48}, {40, 24, 49}, {1, 1, 47},   {80, 1, 47},
  };
  for (const auto& c : cases) {
    FromTopLine48();
    device.PushClick(1, c.col, c.row);
    device.PushKey(platform::KeyEscape);
    View();
    EXPECT_EQ(TopLineShown(), c.top) << "column " << c.col << ", row " << c.row;
  }
}

TEST_F(ViewerMouse, OtherButtonsDoNothing) {
  FromTopLine48();
  // Column 12 lies in the page-down zone, so a press taken for the left button would move the page
  // off 48.
  device.PushClick(2, 12, 25);
  device.PushClick(3, 12, 25);
  device.PushKey(platform::KeyEscape);
  View();
  EXPECT_EQ(TopLineShown(), 48);
}

// The scroll steps once before it first looks at the button, then once more for each idle pause: 5
// idles give 6 lines, and 3 idles on row 1 take 48 to 44.
TEST_F(ViewerMouse, AHeldPressScrollsOneLineAPauseUntilReleased) {
  const struct {
    int row;
    int idles;  // pauses that see nothing while the button is held
    int top;
  } cases[] = {
      {24, 0, 1},
      {24, 5, 6},
      {1, 3, 44},
  };
  for (const auto& c : cases) {
    if (c.row == 1) FromTopLine48();
    device.PushMouse(1, true, 40, c.row);
    device.PushIdle(c.idles);
    device.PushMouse(1, false, 40, c.row);
    device.PushKey(platform::KeyEscape);
    View();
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
  View();
  EXPECT_EQ(TopLineShown(), 0);
  EXPECT_EQ(LineOnRow(1), 1);
  EXPECT_GE(device.flushes - flushesBefore, 7);
}

// End and two Ups leave the top at 74, so two of the seven steps move and the rest are held at 76.
TEST_F(ViewerMouse, AHeldScrollStopsWithTheLastLineOnRow24) {
  device.PushScan(scan::End);
  device.PushScan(scan::Up);
  device.PushScan(scan::Up);
  device.PushMouse(1, true, 40, 24);
  device.PushIdle(6);
  device.PushMouse(1, false, 40, 24);
  device.PushKey(platform::KeyEscape);
  View();
  EXPECT_EQ(LineOnRow(24), 100);
  EXPECT_EQ(LineOnRow(1), 77);
}

// A mouse command leaves LastKey as it was, here Down. Row 10 has no command, so the three clicks
// must leave the top at 1; serving the old key again would make it 4.
TEST_F(ViewerMouse, MouseCommandsNeverRepeatTheLastKey) {
  device.PushScan(scan::Down);
  for (int i = 0; i < 3; ++i) device.PushClick(1, 40, 10);
  device.PushKey(platform::KeyEscape);
  View();
  EXPECT_EQ(TopLineShown(), 1);
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

// ---- a viewing asked to start elsewhere, as a library opens an article

class ViewerRequest : public testing::ArticleTest {};

// A hit line from 1 to the line count decides the position; otherwise topLine does, held within 0
// to 76. Hit 99 cannot be on row 1, as the top stops at 76, so it shows on row 99 - 76 = 23. Hit
// 300 is out of range, and topLine 12 is used.
TEST_F(ViewerRequest, StartsAtTheTopLineOrTheHitAndGivesBackWhereItWasLeft) {
  // clang-format off
  const struct {
    const char* what;
    std::int32_t topLine;
    std::uint16_t hitLine;
    int firstShown;     // the line on row 1
    int hitRow;         // the row shown highlighted; 0 for none
    std::int32_t left;  // TopLine at Escape, after one Down
  } cases[] = {
      {"a remembered place", 40, 0, 41, 0, 41},
      {"a place past the end is held", 5000, 0, 77, 0, 76},
      {"a negative place is held", -3, 0, 1, 0, 1},
      {"a hit is on top and highlighted", 0, 30, 30, 1, 30},
      {"a hit on the last page", 0, 99, 77, 23, 76},
      {"a hit past the end is no hit", 12, 300, 13, 0, 13},
  };
  // clang-format on
  WriteNumberedArticle(100);
  // Each request is viewed twice: first with Escape alone, to check the opening page and its
  // highlight, then with one Down, to check the top line handed back.
  for (const auto& c : cases) {
    device.PushKey(platform::KeyEscape);
    const viewer::ViewResult seen = viewer::ViewArticle(
        run, {.files = files, .fileName = articleName, .topLine = c.topLine, .hitLine = c.hitLine});
    EXPECT_TRUE(seen.opened);
    EXPECT_EQ(RowText(1).substr(0, 9), NumberedLine(c.firstShown)) << c.what;
    for (int row = 1; row <= 24; ++row)
      EXPECT_EQ(platform::CellAttr(row, 1) != 0x07, row == c.hitRow) << c.what << ", row " << row;

    device.PushScan(platform::scan::Down);
    device.PushKey(platform::KeyEscape);
    const viewer::ViewResult moved = viewer::ViewArticle(
        run, {.files = files, .fileName = articleName, .topLine = c.topLine, .hitLine = c.hitLine});
    EXPECT_EQ(moved.topLine, c.left) << c.what;
  }
}

TEST_F(ViewerRequest, InALibraryAMissingArticleIsReportedNotTheEnd) {
  const struct {
    std::string name;
    const char* why;
  } cases[] = {
      {"GONE.TXT", "article file \"GONE.TXT\" is not there"},
      {"", "the article has no file name"},
  };
  for (const auto& c : cases) {
    // A failed open returns before any line is stored, so the heap must be untouched without a
    // release.
    const std::size_t before = platform::HeapFreeTotal();
    const viewer::ViewResult result =
        viewer::ViewArticle(run, {.files = files, .fileName = c.name, .missingEnds = false});
    EXPECT_FALSE(result.opened);
    EXPECT_EQ(result.why, c.why);
    EXPECT_EQ(platform::HeapFreeTotal(), before);
    EXPECT_EQ(device.Pending(), 0u) << "the viewer waited for input";
  }
  // With missingEnds left at its default, the same missing file ends the process with code 5.
  EXPECT_EQ(ExitCodeOf([&] { viewer::ViewArticle(run, {.files = files, .fileName = "GONE.TXT"}); }),
            5);
}

}  // namespace
}  // namespace kova
