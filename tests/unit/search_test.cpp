/*
 * Drives the article search through simulated keys and mouse presses and checks the line it finds,
 * the top line it leaves and what row 25 shows. The first group queues input and calls the search
 * directly on a shared viewer state; the second runs the whole viewer on an article file and reads
 * the result back from the screen. In both, input must be queued before the call that consumes it.
 * A key that ends the wait after a miss stays queued, so the direct tests take it back out and the
 * viewer tests see it act as the next command.
 */
#include "viewer/search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "tests/unit/headless.h"
#include "tests/unit/viewer_fixture.h"
#include "viewer/article_viewer.h"
#include "viewer/page_display.h"

namespace kova {
namespace {

class Search : public testing::StoredArticleTest {
 protected:
  // `count` lines, with "needle" on the lines in `hits`.
  void Article(int count, const std::vector<int>& hits) {
    std::vector<std::string> lines = NumberedLines(count);
    for (int n : hits) lines[static_cast<std::size_t>(n - 1)] += " needle";
    Lines(lines);
  }
  // A new search typed at the prompt and accepted; for a miss, then the key that ends the
  // not-found wait.
  void SearchFor(const std::string& text, bool miss = false) {
    for (char c : text) device.PushKey(static_cast<std::uint8_t>(c));
    device.PushKey(platform::KeyEnter);
    // The extra key has to follow Enter in the queue, or it would be typed into the prompt as part
    // of the text.
    if (miss) KeyAfterMiss();
    state.SearchAgain = false;
    viewer::SearchArticle(state);
  }
  // Repeats the last text without a prompt, so no text is queued. The flag is cleared afterwards
  // because a test may call SearchArticle directly and expect the prompt.
  void Again() {
    state.SearchAgain = true;
    viewer::SearchArticle(state);
    state.SearchAgain = false;
  }
  // What follows a miss: a key that ends the wait and stays waiting.
  void KeyAfterMiss() { device.PushKey('k'); }
  // Call this once after each expected miss and before the next search: it also removes the 'k'
  // left waiting, which the next prompt would otherwise read as typed text.
  void ExpectMissShown(const std::string& text) {
    std::string shown = "<" + text + "> not found!  Press ENTER to continue.";
    // Pads a short message with blanks and cuts a long one: with a text of 40 characters the
    // message is 79 long, and just its first 75 columns are compared.
    shown.resize(80 - 5, ' ');
    EXPECT_EQ(RowText(25).substr(0, 75), shown);
    ASSERT_TRUE(platform::KeyWaiting()) << "the key that ended the wait was taken";
    EXPECT_EQ(platform::ReadKeyChar(), 'k');
  }
};

// The expected top is hit - 1, held to at most count - 24 and at least 0. With 100 lines, a hit on
// 77 gives 76, and a hit on 78 also gives 76, so it shows on row 2.
TEST_F(Search, AHitComesToTheFirstTextRowWhereTheBoundsAllow) {
  // clang-format off
  const struct {
    int count;
    int hit;
    std::int32_t top;
  } cases[] = {
      {100, 1, 0},  {100, 2, 1},   {100, 50, 49}, {100, 76, 75}, {100, 77, 76},
      {100, 78, 76}, {100, 100, 76}, {26, 1, 0},  {26, 2, 1},    {26, 3, 2},
      {26, 26, 2},  {25, 1, 0},    {25, 2, 1},    {25, 13, 1},   {25, 25, 1},
      {24, 1, 0},   {24, 24, 0},   {5, 3, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    Article(c.count, {c.hit});
    SearchFor("needle");
    EXPECT_EQ(state.HitLine, c.hit) << c.count << "/" << c.hit;
    EXPECT_EQ(state.TopLine, c.top) << c.count << "/" << c.hit;
  }
}

// A hit at each page height the screen is tested at, as the viewer then shows it: on row 1
// while a page of the article follows it, else on the last page, whose row R shows the
// last line.
TEST_F(Search, AHitOnAPageOfRRowsIsOnRow1OrOnTheLastPage) {
  constexpr const char* Top = "  * Top of file *";
  constexpr const char* End = "  * End of file *";
  // clang-format off
  const struct {
    int rows;  // R
    int count, hit;
    std::int32_t top;
    // Equals hit - top: in an 11-row page of 100 lines, a hit on 91 with top 89 lands on row 2.
    int hitRow;
    const char* position;  // ends at column 57
    // An article that fits the page whole gets the top marker and no position, although its end is
    // in view too.
    const char* marker;
  } cases[] = {
      {11, 100, 1, 0, 1, "Line 1 of 100", Top},
      {11, 100, 50, 49, 1, "Line 50 of 100", ""},
      {11, 100, 90, 89, 1, "Line 90 of 100", End},
      {11, 100, 91, 89, 2, "Line 90 of 100", End},
      {11, 100, 100, 89, 11, "Line 90 of 100", End},
      {11, 12, 12, 1, 11, "Line 2 of 12", End},
      {11, 11, 11, 0, 11, "", Top},
      {23, 100, 1, 0, 1, "Line 1 of 100", Top},
      {23, 100, 50, 49, 1, "Line 50 of 100", ""},
      {23, 100, 78, 77, 1, "Line 78 of 100", End},
      {23, 100, 79, 77, 2, "Line 78 of 100", End},
      {23, 100, 100, 77, 23, "Line 78 of 100", End},
      {23, 24, 24, 1, 23, "Line 2 of 24", End},
      {23, 23, 23, 0, 23, "", Top},
      {24, 100, 1, 0, 1, "Line 1 of 100", Top},
      {24, 100, 50, 49, 1, "Line 50 of 100", ""},
      {24, 100, 77, 76, 1, "Line 77 of 100", End},
      {24, 100, 78, 76, 2, "Line 77 of 100", End},
      {24, 100, 100, 76, 24, "Line 77 of 100", End},
      {24, 25, 25, 1, 24, "Line 2 of 25", End},
      {24, 24, 24, 0, 24, "", Top},
      {49, 100, 1, 0, 1, "Line 1 of 100", Top},
      {49, 100, 50, 49, 1, "Line 50 of 100", ""},
      {49, 100, 52, 51, 1, "Line 52 of 100", End},
      {49, 100, 53, 51, 2, "Line 52 of 100", End},
      {49, 100, 100, 51, 49, "Line 52 of 100", End},
      {49, 50, 50, 1, 49, "Line 2 of 50", End},
      {49, 49, 49, 0, 49, "", Top},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "R " << c.rows << ", " << c.count << " lines, hit on " << c.hit);
    // One row more than the page, for the bar below it. The height must be set before the search,
    // since the top line depends on it.
    platform::SetScreenRows(c.rows + 1);
    Article(c.count, {c.hit});
    SearchFor("needle");
    ASSERT_EQ(state.HitLine, c.hit);
    EXPECT_EQ(state.TopLine, c.top);
    // The search is called here without the viewer around it, so the test paints the page and the
    // bar itself before reading the rows.
    viewer::PaintPage(state);
    viewer::ShowPosition(state);

    std::string hitText = "line " + std::to_string(c.hit) + " needle";
    hitText.resize(80, ' ');
    EXPECT_EQ(RowText(c.hitRow), hitText);
    // RowAttrs gives two hex digits for each column, so a fully highlighted row is "20" eighty
    // times, blanks after the text included.
    std::string green;
    for (int col = 1; col <= 80; ++col) green += "20";
    EXPECT_EQ(RowAttrs(c.hitRow), green) << "the hit is highlighted";
    for (int row = 1; row <= c.rows; ++row) {
      const std::string text = RowText(row);
      EXPECT_EQ(text.rfind("line " + std::to_string(c.top + row) + " ", 0), 0u)
          << "row " << row << " shows \"" << text << "\"";
    }
    const std::string bar = RowText(c.rows + 1);
    const std::string position = c.position;
    // The position is right-aligned in columns 38 to 57, and the marker fills the 17 columns after
    // it.
    EXPECT_EQ(bar.substr(37, 20), std::string(20 - position.size(), ' ') + position);
    EXPECT_EQ(bar.substr(57, 17),
              std::string(c.marker) + std::string(17 - std::strlen(c.marker), ' '));
    EXPECT_EQ(bar.find("Line 0"), std::string::npos) << bar;
  }
}

TEST_F(Search, AgainWalksTheHitsThenReportsMissesAndKeepsTheLastHit) {
  Article(100, {3, 7, 60});
  SearchFor("needle");
  EXPECT_EQ(state.HitLine, 3);
  Again();
  EXPECT_EQ(state.HitLine, 7);
  Again();
  EXPECT_EQ(state.HitLine, 60);
  EXPECT_EQ(state.TopLine, 59);
  for (int i = 0; i < 2; ++i) {
    KeyAfterMiss();
    Again();
    EXPECT_EQ(state.HitLine, 60);
    EXPECT_EQ(state.TopLine, 59);
    ExpectMissShown("needle");
  }
  EXPECT_EQ(device.bells, 2);
}

TEST_F(Search, TextsAreMatchedByteForByteWithTheCodes) {
  // clang-format off
  const struct {
    std::string text;
    int hit;  // 0 for a miss
  } cases[] = {
      {"club", 3},  {"Club", 1},  {"CLUB", 0},  {"word", 0},
      {"@X", 2},    {"wo@X1Frd", 2}, {"e c", 3}, {"\x82t\x82", 4},
  };
  // clang-format on
  for (const auto& c : cases) {
    // A miss keeps the earlier hit, so the article is set again for each case; the expected 0
    // after a miss relies on that clearing HitLine.
    Lines({"Club news", "a wo@X1Frd here", "the club", "\x82t\x82"});
    SearchFor(c.text, c.hit == 0);
    EXPECT_EQ(state.HitLine, c.hit) << c.text;
    if (c.hit == 0) ExpectMissShown(c.text);
  }
}

TEST_F(Search, EmptyAndBlankTextsAreInNoLine) {
  for (const std::string& typed : {std::string(), std::string("   ")}) {
    // Blank typing is trimmed to nothing, and the empty text must miss even though the article has
    // an empty line and a blank one.
    Lines({"", " ", "text"});
    SearchFor(typed, true);
    EXPECT_EQ(state.SearchText, "");
    EXPECT_EQ(state.HitLine, 0);
    ExpectMissShown("");
  }
  // Again before any search looks for the empty text too.
  Lines({"text"});
  KeyAfterMiss();
  Again();
  ExpectMissShown("");
}

TEST_F(Search, TheTypedTextIsTrimmedAndCutTo40) {
  Article(30, {});
  SearchFor("  two blanks first  ", true);
  EXPECT_EQ(state.SearchText, "two blanks first");
  ExpectMissShown("two blanks first");
  SearchFor(std::string(45, 'q'), true);
  EXPECT_EQ(state.SearchText, std::string(40, 'q'));
  ExpectMissShown(std::string(40, 'q'));
}

TEST_F(Search, ACancelledPromptChangesNothingButTheText) {
  Article(100, {50});
  SearchFor("needle");
  // SearchFor left SearchAgain false, so this call prompts. Escape drops both the typed 'n' and
  // the old "needle", and as it is no miss, no bell rings and no key needs to follow.
  device.PushKey('n');
  device.PushKey(platform::KeyEscape);
  viewer::SearchArticle(state);
  EXPECT_EQ(state.HitLine, 50);
  EXPECT_EQ(state.TopLine, 49);
  EXPECT_EQ(state.SearchText, "");
  EXPECT_EQ(device.bells, 0);
}

TEST_F(Search, AMissLeavesThePreviousHitAndAgainGoesOnFromIt) {
  Lines([] {
    std::vector<std::string> lines;
    for (int n = 1; n <= 100; ++n)
      lines.push_back(n == 10 ? "needle" : n == 15 || n == 30 ? "pin" : "hay");
    return lines;
  }());
  SearchFor("needle");
  SearchFor("thread", true);
  EXPECT_EQ(state.HitLine, 10);
  ExpectMissShown("thread");
  // Again takes the new text, from the old hit.
  state.SearchText = "pin";
  Again();
  EXPECT_EQ(state.HitLine, 15);
}

TEST_F(Search, ThePromptAndFieldStayOnRow25) {
  Article(30, {2});
  SearchFor("needle");
  const std::string row = RowText(25);
  EXPECT_EQ(row.substr(0, 20), "Text to search for: ");
  // The field is 41 columns wide, one more than the longest text: six letters of "needle" and 35
  // filler characters.
  EXPECT_EQ(row.substr(20, 41), "needle" + std::string(35, '\xFA'));
  const std::string attrs = RowAttrs(25);
  for (std::size_t col = 1; col <= 61; ++col)
    EXPECT_EQ(attrs.substr(2 * (col - 1), 2), col <= 20 ? "1F" : "1E") << col;
}

TEST_F(Search, TheMissMessageIsMarkupAndTheBellSounds) {
  Article(30, {});
  SearchFor("abc", true);
  const std::string attrs = RowAttrs(25);
  // "<abc> not found!  Press ENTER ...": "not", "found!" and "ENTER" highlighted.
  auto attrAt = [&](std::size_t col) { return attrs.substr(2 * (col - 1), 2); };
  EXPECT_EQ(attrAt(1), "1F");
  EXPECT_EQ(attrAt(7), "1E");
  EXPECT_EQ(attrAt(11), "1E");
  EXPECT_EQ(attrAt(17), "1F");
  EXPECT_EQ(attrAt(25), "1E");
  EXPECT_EQ(device.bells, 1);
  ExpectMissShown("abc");
}

// The viewer's commands that reach the search, and what it leaves for the viewer.
class ViewerSearch : public testing::ArticleTest {
 protected:
  ViewerSearch() : ArticleTest(true) {}
  void SetUp() override {
    ArticleTest::SetUp();
    // The viewer gets its input through the recorder, which passes calls on to the device the
    // tests push events to.
    platform::StartPlatform(recorder);
    platform::StartMouseEvents();
    WriteNumberedArticle(100);
  }
  // Row 24 shows line TopLine + 24, and its number starts at the sixth column: at the end of 100
  // lines the row shows 100, giving 76. This holds for a 24-row page.
  static int TopLineShown() { return std::stoi(RowText(24).substr(5, 4)) - 24; }
  void Type(const std::string& keys) {
    for (char c : keys) device.PushKey(static_cast<std::uint8_t>(c));
  }

  // Notes what row 25 showed each time a key was taken from the device, and what the
  // device showed there when the bell rang.
  class Recorder final : public testing::WatchedDevice {
   public:
    using WatchedDevice::WatchedDevice;
    // The row is noted after the device hands over a key but before the viewer can act on it.
    // Mouse events and timeouts are passed through unrecorded.
    bool WaitInput(int timeoutMs, platform::InputEvent& event) override {
      const bool got = device_.WaitInput(timeoutMs, event);
      if (got && event.kind == platform::InputEvent::Kind::Key)
        rowAtKey.push_back(testing::HeadlessTest::RowText(25));
      return got;
    }
    // Copies row 25 from what the device has been shown, so a message painted but not yet sent to
    // it would be missing. The bell is then passed on so that the device's count stays right.
    void Bell() override {
      rowAtBell.assign(80, ' ');
      for (int col = 1; col <= 80; ++col) {
        const auto cell = static_cast<std::size_t>(platform::CellOffset(25, col));
        rowAtBell[static_cast<std::size_t>(col - 1)] = static_cast<char>(device_.shown[cell]);
      }
      device_.Bell();
    }
    std::vector<std::string> rowAtKey;
    std::string rowAtBell;
  };
  Recorder recorder{device};
};

TEST_F(ViewerSearch, LowerCaseAndAccentedLettersRunTheCommands) {
  // "Line 0050" is found by "0050"; Again by "a", "A" and the letters UpperCase maps to A.
  WriteFile("ART.TXT", [] {
    std::string bytes;
    // Both words have five characters with the blank, so the number stays at the column
    // TopLineShown reads.
    for (int n = 1; n <= 100; ++n)
      bytes += (n % 10 == 0 ? "mark " : "line ") + std::to_string(n) + "\r\n";
    return bytes;
  }());
  const struct {
    std::string keys;
    int top;
  } cases[] = {
      {"smark\r", 9},
      {"Smark\ra", 19},
      {"smark\rA\x83\x85\xA0\xA6", 59},
  };
  for (const auto& c : cases) {
    Type(c.keys);
    device.PushKey(platform::KeyEscape);
    View();
    EXPECT_EQ(TopLineShown(), c.top) << c.keys;
  }
}

TEST_F(ViewerSearch, TheSearchAndAgainZonesRunTheSearch) {
  device.PushClick(1, 17, 25);
  Type("Line 0040\r");
  device.PushClick(1, 29, 25);  // Again: no further hit, the miss waits for a key
  // This one Escape does two jobs: it ends the wait after the miss and, still queued, then leaves
  // the viewer.
  device.PushKey(platform::KeyEscape);
  View();
  EXPECT_EQ(TopLineShown(), 39);
  EXPECT_EQ(device.bells, 1);
}

TEST_F(ViewerSearch, TheBellRingsWithTheMissMessageOnTheScreen) {
  Type("szzz\r");
  device.PushKey(platform::KeyEscape);
  View();
  EXPECT_EQ(recorder.rowAtBell.substr(0, 18), "<zzz> not found!  ");
}

TEST_F(ViewerSearch, AKeyThatEndsTheMissWaitIsTheNextCommand) {
  Type("szzz\r");
  // End must both end the wait and run as a command: 100 lines less 24 rows gives top 76.
  device.PushScan(platform::scan::End);
  device.PushKey(platform::KeyEscape);
  View();
  EXPECT_EQ(TopLineShown(), 76);
}

TEST_F(ViewerSearch, ALeftPressThatEndsTheMissWaitIsServedAtItsPlace) {
  Type("szzz\r");
  device.PushClick(1, 12, 25);  // PgDn
  device.PushKey(platform::KeyEscape);
  View();
  EXPECT_EQ(TopLineShown(), 24);
}

TEST_F(ViewerSearch, ARightPressEndsTheMissWaitAndDoesNothingMore) {
  Type("szzz\r");
  // The same place as the PgDn press in the test before, so a top of 24 would mean the right
  // button was served as a command.
  device.PushClick(2, 12, 25);
  device.PushKey(platform::KeyEscape);
  View();
  EXPECT_EQ(TopLineShown(), 0) << "the right press paged";
}

TEST_F(ViewerSearch, TheButtonStillHeldFromTheAgainClickDoesNotEndTheMissMessage) {
  // Again is pressed before any search, so the empty text misses while the button is down. Neither
  // the idle spells nor the release may end the wait; the 'x' does.
  device.PushMouse(1, true, 26, 25);
  device.PushIdle();
  device.PushMouse(1, false, 26, 25);
  device.PushIdle();
  device.PushKey('x');
  device.PushKey(platform::KeyEscape);
  View();
  // Guards front(), which is undefined on an empty vector. The first key taken is the 'x', and the
  // message must still be on row 25 at that moment.
  ASSERT_GE(recorder.rowAtKey.size(), 1u);
  EXPECT_EQ(recorder.rowAtKey.front().substr(0, 17), "<> not found!  Pr");
}

}  // namespace
}  // namespace kova
