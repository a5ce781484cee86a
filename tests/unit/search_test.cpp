#include "viewer/search.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/keyboard.h"
#include "platform/line_editor.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "tests/unit/headless.h"
#include "tests/unit/viewer_fixture.h"
#include "viewer/article_viewer.h"
#include "viewer/line_store.h"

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
    if (miss) KeyAfterMiss();
    state.SearchAgain = false;
    viewer::SearchArticle(state);
  }
  void Again() {
    state.SearchAgain = true;
    viewer::SearchArticle(state);
    state.SearchAgain = false;
  }
  // What follows a miss: a key that ends the wait and stays waiting.
  void KeyAfterMiss() { device.PushKey('k'); }
  void ExpectMissShown(const std::string& text) {
    std::string shown = "<" + text + "> not found!  Press ENTER to continue.";
    shown.resize(80 - 5, ' ');
    EXPECT_EQ(RowText(25).substr(0, 75), shown);
    ASSERT_TRUE(platform::KeyWaiting()) << "the key that ended the wait was taken";
    EXPECT_EQ(platform::ReadKeyChar(), 'k');
  }
};

TEST_F(Search, AHitComesToTheFirstTextRowWhereTheBoundsAllow) {
  // clang-format off
  const struct {
    int count;
    int hit;
    std::int32_t top;
  } cases[] = {
      {100, 1, 0},  {100, 2, 1},  {100, 50, 49}, {100, 75, 74}, {100, 76, 75},
      {100, 100, 75}, {26, 1, 0}, {26, 2, 1},    {26, 26, 1},   {25, 1, 0},
      {25, 13, 0},  {25, 25, 0},  {24, 1, 1},    {24, 24, 1},   {5, 3, 1},
  };
  // clang-format on
  for (const auto& c : cases) {
    Article(c.count, {c.hit});
    SearchFor("needle");
    EXPECT_EQ(state.HitLine, c.hit) << c.count << "/" << c.hit;
    EXPECT_EQ(state.TopLine, c.top) << c.count << "/" << c.hit;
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
    Lines({"Club news", "a wo@X1Frd here", "the club", "\x82t\x82"});
    SearchFor(c.text, c.hit == 0);
    EXPECT_EQ(state.HitLine, c.hit) << c.text;
    if (c.hit == 0) ExpectMissShown(c.text);
  }
}

TEST_F(Search, EmptyAndBlankTextsAreInNoLine) {
  for (const std::string& typed : {std::string(), std::string("   ")}) {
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
  EXPECT_EQ(platform::EditFillChar, 250);
  const std::string row = RowText(25);
  EXPECT_EQ(row.substr(0, 20), "Text to search for: ");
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
    platform::StartPlatform(recorder);
    platform::StartMouseEvents();
    WriteNumberedArticle(100);
  }
  static int TopLineShown() { return std::stoi(RowText(24).substr(5, 4)) - 24; }
  void Type(const std::string& keys) {
    for (char c : keys) device.PushKey(static_cast<std::uint8_t>(c));
  }

  // Notes what row 25 showed each time a key was taken from the device, and what the
  // device showed there when the bell rang.
  class Recorder final : public testing::WatchedDevice {
   public:
    using WatchedDevice::WatchedDevice;
    bool WaitInput(int timeoutMs, platform::InputEvent& event) override {
      const bool got = device_.WaitInput(timeoutMs, event);
      if (got && event.kind == platform::InputEvent::Kind::Key)
        rowAtKey.push_back(testing::HeadlessTest::RowText(25));
      return got;
    }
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
    viewer::ViewArticle();
    EXPECT_EQ(TopLineShown(), c.top) << c.keys;
  }
}

TEST_F(ViewerSearch, TheSearchAndAgainZonesRunTheSearch) {
  device.PushClick(1, 17, 25);
  Type("Line 0040\r");
  device.PushClick(1, 29, 25);  // Again: no further hit, the miss waits for a key
  device.PushKey(platform::KeyEscape);
  viewer::ViewArticle();
  EXPECT_EQ(TopLineShown(), 39);
  EXPECT_EQ(device.bells, 1);
}

TEST_F(ViewerSearch, TheBellRingsWithTheMissMessageOnTheScreen) {
  Type("szzz\r");
  device.PushKey(platform::KeyEscape);
  viewer::ViewArticle();
  EXPECT_EQ(recorder.rowAtBell.substr(0, 18), "<zzz> not found!  ");
}

TEST_F(ViewerSearch, AKeyThatEndsTheMissWaitIsTheNextCommand) {
  Type("szzz\r");
  device.PushScan(platform::scan::End);
  device.PushKey(platform::KeyEscape);
  viewer::ViewArticle();
  EXPECT_EQ(TopLineShown(), 75);
}

TEST_F(ViewerSearch, ALeftPressThatEndsTheMissWaitIsServedAtItsPlace) {
  Type("szzz\r");
  device.PushClick(1, 12, 25);  // PgDn
  device.PushKey(platform::KeyEscape);
  viewer::ViewArticle();
  EXPECT_EQ(TopLineShown(), 25);
}

TEST_F(ViewerSearch, ARightPressEndsTheMissWaitAndDoesNothingMore) {
  Type("szzz\r");
  device.PushClick(2, 12, 25);
  device.PushKey(platform::KeyEscape);
  viewer::ViewArticle();
  EXPECT_EQ(TopLineShown(), 1) << "the right press paged";
}

TEST_F(ViewerSearch, TheButtonStillHeldFromTheAgainClickDoesNotEndTheMissMessage) {
  device.PushMouse(1, true, 26, 25);
  device.PushIdle();
  device.PushMouse(1, false, 26, 25);
  device.PushIdle();
  device.PushKey('x');
  device.PushKey(platform::KeyEscape);
  viewer::ViewArticle();
  ASSERT_GE(recorder.rowAtKey.size(), 1u);
  EXPECT_EQ(recorder.rowAtKey.front().substr(0, 17), "<> not found!  Pr");
}

}  // namespace
}  // namespace kova
