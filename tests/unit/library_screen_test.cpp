// The library's screens on the headless platform: an issue's row, a visit to an issue with
// its problems said instead of ending, and the reading state's place.
#include "library/library_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "index/index_file.h"
#include "library/issue_visit.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "tests/unit/headless.h"
#include "tests/unit/memory_issue.h"

namespace kova {
namespace {

using library::LibraryIssue;

// An issue of two articles in memory, the second 100 lines long, read as the walk reads it.
LibraryIssue MakeIssue(const std::string& where, const std::string& header,
                       const std::function<void(testing::MemoryIssue&)>& change = nullptr) {
  // The index is written out as text so that ReadIndex does the parsing. Its second line, empty
  // here, is where the short title image case below names T.BIN.
  testing::MemoryIssue files;
  files.Put("KOVA.DAT", "10,5\r\n\r\n" + header + "\r\nWelcome to " + header +
                            "\r\nONE.TXT;First\r\nTWO.TXT;Second\r\n");
  files.Put("ONE.TXT", "one\r\n");
  std::string two;
  // Far more lines than a screen holds, so that Page Down has somewhere to go in the test of the
  // reading state.
  for (int n = 1; n <= 100; ++n) two += "two " + std::to_string(n) + "\r\n";
  files.Put("TWO.TXT", two);
  // Runs before ReadIndex, so a change to KOVA.DAT shows both in the index already read and in the
  // files handed out by Open.
  if (change) change(files);
  LibraryIssue issue;
  issue.Where = where;
  issue.Read = index::ReadIndex(files);
  // Set by hand, not computed from the index; the key test expects this same 7 back.
  issue.IndexDigest = 7;
  // The lambda holds its own copy of the files and copies it again for each open, so the issue can
  // be visited several times and outlives this function's locals.
  issue.Open = [files](std::string&) { return std::make_unique<testing::MemoryIssue>(files); };
  return issue;
}

TEST(LibraryRow, ShortenedFromTheLeft) {
  // The dots count towards the width: at 12, three dots leave room for the last nine characters,
  // "ue 12.zip". At 3 or less nothing but dots is left.
  const struct {
    const char* where;
    std::size_t width;
    const char* shown;
  } cases[] = {
      {"short", 10, "short"},
      {"exactly10!", 10, "exactly10!"},
      {"/home/me/news/Issue 12.zip", 12, "...ue 12.zip"},
      {"abcdef", 3, "..."},
      {"abcdef", 2, ".."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(library::ShortenFromLeft(c.where, c.width), c.shown) << c.where;
}

// In a row of 78 the header takes columns 0 to 33, the mark 34 to 36, the count 37 to 47, and the
// place the 28 from column 50 on.
TEST(LibraryRow, HeaderMarkCountAndWhere) {
  LibraryIssue issue = MakeIssue("/news/Issue 3", "The header");
  const std::string row = library::LibraryItemText(issue, false, 78);
  EXPECT_EQ(row.substr(0, 34), "The header" + std::string(24, ' '));
  EXPECT_EQ(row.substr(34, 3), "   ");
  EXPECT_EQ(row.substr(37, 11), " 2 articles");
  EXPECT_EQ(row.substr(50), "/news/Issue 3");
  // 48 characters for 28 columns: the dots take three, and the last 25 are 17 letters and the 8 of
  // "/Issue 3".
  issue.Where = std::string(40, 'a') + "/Issue 3";
  EXPECT_EQ(library::LibraryItemText(issue, false, 78).substr(50),
            "..." + std::string(17, 'a') + "/Issue 3");
  EXPECT_EQ(library::LibraryItemText(issue, true, 78)[35], '\xFB') << "read through";
  issue.Broken = "no KOVA.DAT";
  // Read through is passed as true again, so this also shows that the broken mark wins over the
  // read mark.
  const std::string broken = library::LibraryItemText(issue, true, 78);
  EXPECT_EQ(broken[35], '!');
  EXPECT_EQ(broken.substr(37, 11), std::string(11, ' ')) << "a broken issue has no count";
}

class Visit : public testing::HeadlessTest {
 protected:
  // Visits `issue`: the keys pushed first, Escape in the menu last.
  bool Run(const LibraryIssue& issue, library::ReadingState* state = nullptr) {
    // Goes in behind the keys the test has pushed. A test that opens an article must push an
    // Escape of its own to leave it, as this one is meant for the menu.
    device.PushKey(platform::KeyEscape);
    return library::VisitIssue(run, issue, state, why);
  }
  std::string why;
};

TEST_F(Visit, WhatWouldEndASingleIssueIsAReason) {
  const struct {
    const char* what;
    std::function<void(testing::MemoryIssue&)> change;
    const char* why;
  } cases[] = {
      {"no index", [](testing::MemoryIssue& f) { f.Refuse("KOVA.DAT", platform::Found::Missing); },
       "the required data file could not be found"},
      {"a short title image",
       [](testing::MemoryIssue& f) {
         f.Put("KOVA.DAT", "1,1\r\nT.BIN\r\nH\r\nW\r\nONE.TXT;One\r\n");
         f.Put("T.BIN", std::string(10, 'x'));
       },
       "title image \"T.BIN\" is 10 bytes, not 4000"},
  };
  for (const auto& c : cases) {
    // The string belongs to the fixture and is shared by the cases; a reason left from the one
    // before could satisfy the search below.
    why.clear();
    // Calls VisitIssue directly because Run would push an Escape, and these visits have to end
    // without any key.
    EXPECT_FALSE(library::VisitIssue(run, MakeIssue("x", "H", c.change), nullptr, why)) << c.what;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    EXPECT_EQ(device.Pending(), 0u) << c.what << ": the visit waited for input";
  }
}

TEST_F(Visit, AnArticleThatCannotBeOpenedIsSaidAndTheMenuStays) {
  const LibraryIssue issue = MakeIssue(
      "x", "H", [](testing::MemoryIssue& f) { f.Refuse("ONE.TXT", platform::Found::Outside); });
  // No Escape follows for the article: it does not open, so the one from Run already reaches the
  // menu.
  device.PushKey(platform::KeyEnter);
  ASSERT_TRUE(Run(issue));
  // rfind from position 0 tests only how the row begins; what follows the message is left open.
  EXPECT_EQ(RowText(25).rfind("article file \"ONE.TXT\" leads out of the issue", 0), 0u)
      << RowText(25);
  EXPECT_FALSE(run.QuitRequested) << "leaving the issue's menu must not end the library";
}

TEST_F(Visit, TheStateOpensTheLastArticleWhereItWasLeft) {
  const LibraryIssue issue = MakeIssue("lib/A", "H");
  library::ReadingState state;
  // First visit: the second article, a page down, then back out.
  device.PushScan(platform::scan::Down);
  device.PushKey(platform::KeyEnter);
  device.PushScan(platform::scan::PageDown);
  device.PushKey(platform::KeyEscape);
  ASSERT_TRUE(Run(issue, &state));
  const auto place = state.Remembered(library::KeyOf(issue));
  ASSERT_TRUE(place.has_value());
  EXPECT_EQ(place->Article, 2);
  EXPECT_EQ(place->TopLine, 24);
  // Only the second article has been opened so far. The third visit opens the first, and then the
  // same question gives true.
  EXPECT_FALSE(state.IsRead(library::KeyOf(issue), 2));

  // Second visit: Enter at once opens the second article, at line 25.
  device.PushKey(platform::KeyEnter);
  // There is no Down before the Enter this time: the menu has to start on the remembered article,
  // or the first one would open and the place would change.
  device.PushKey(platform::KeyEscape);
  ASSERT_TRUE(Run(issue, &state));
  EXPECT_EQ(state.Remembered(library::KeyOf(issue))->TopLine, 24) << "the place moved";
  // Third: up to the first article, opened; now both are, and the issue is read.
  device.PushScan(platform::scan::Up);
  device.PushKey(platform::KeyEnter);
  device.PushKey(platform::KeyEscape);
  ASSERT_TRUE(Run(issue, &state));
  EXPECT_TRUE(state.IsRead(library::KeyOf(issue), 2));
  EXPECT_EQ(state.Remembered(library::KeyOf(issue))->Article, 1);
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

// The path is made absolute and its "." and ".." are taken out, so different spellings of one
// place share a key. The test creates none of these paths, so the result can't depend on their
// being there.
TEST(LibraryKey, AnIssueIsKeyedByItsAbsolutePath) {
  LibraryIssue issue = MakeIssue("run/./Issue 2.zip/Two", "H");
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(library::KeyOf(issue).Where, cwd + "/run/Issue 2.zip/Two");
  EXPECT_EQ(library::KeyOf(issue).IndexDigest, 7u);
  issue.Where = "/abs/../lib/Issue 1";
  EXPECT_EQ(library::KeyOf(issue).Where, "/lib/Issue 1");
}

}  // namespace
}  // namespace kova
