/*
 * Drives the article menu on a headless device and checks what it returns and what it draws. Each
 * menu test fills the issue's article table, queues its keys or clicks, and then calls
 * ShowArticleMenu, which takes its input from that queue. The outcome is read from two places: the
 * choice and quit flag left in run, and the character and attribute bytes in the device's shown
 * cells. A derived fixture runs the same setup with the mouse switched on.
 */
#include "index/article_menu.h"

#include <gtest/gtest.h>

#include "index/index_file.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "session/session.h"
#include "tests/unit/headless.h"

namespace kova {
namespace {

class ArticleMenu : public testing::HeadlessTest {
 protected:
  explicit ArticleMenu(bool mouse = false) : HeadlessTest(25, mouse) {}
  // Slots are filled from 1, because the count is raised before it is used as the index; slot 0 is
  // left alone.
  void Articles(std::initializer_list<const char*> titles) {
    issue.ArticleCount = 0;
    for (const char* title : titles) issue.ArticleTable[++issue.ArticleCount] = {"A.TXT", title};
  }
  std::string Cells(int row, int col, int count, bool attrs = false) const {
    std::string out;
    for (int i = 0; i < count; ++i) {
      const auto cell = static_cast<std::size_t>(platform::CellOffset(row, col + i));
      // A cell is a character byte followed by its attribute byte, so adding attrs as 0 or 1 picks
      // which of the two is read.
      out.push_back(static_cast<char>(device.shown[cell + attrs]));
    }
    return out;
  }
  void SetUp() override {
    HeadlessTest::SetUp();
    issue.MenuLeft = 10;
    issue.MenuTop = 5;
    issue.MenuHeader = "Contents";
  }
  index::Issue issue;
};

TEST_F(ArticleMenu, ItemTextIsNumberAndTitle) {
  Articles({"From the editor", "News", "", "", "", "", "", "", "", "", "", "Letters"});
  EXPECT_EQ(index::ArticleItemText(issue, 1), "1. From the editor");
  EXPECT_EQ(index::ArticleItemText(issue, 12), "12. Letters");
  EXPECT_EQ(index::ArticleItemText(issue, 3), "3. ");
}

TEST_F(ArticleMenu, EnterChoosesTheHighlightedArticle) {
  Articles({"One", "Two", "Three", "Four"});
  device.PushScan(platform::scan::Down);
  device.PushScan(platform::scan::Down);
  device.PushKey(platform::KeyEnter);
  index::ShowArticleMenu(run, issue);
  EXPECT_EQ(run.ChosenArticle, 3);
  EXPECT_FALSE(run.QuitRequested);
  // The window at (10, 5): four items, so rows 5 to 10, in the menu's colours.
  EXPECT_EQ(Cells(5, 10, 1) + Cells(5, 70, 1) + Cells(10, 10, 1) + Cells(10, 70, 1),
            "\xD5\xB8\xD4\xBE");
  // The text area is 59 columns wide, so the 8-character header has 51 to spare: 25 on the left
  // plus 1 for the border gives 26.
  EXPECT_EQ(Cells(5, 10 + 26, 8), "Contents");
  EXPECT_EQ(Cells(5, 10 + 26, 8, true), std::string(8, '\x0F'));
  EXPECT_EQ(Cells(5, 10, 1, true), "\x0F");
  // Item 3 is on row 5 + 3, and its 8 characters are padded with 51 blanks to fill columns 11 to
  // 69.
  EXPECT_EQ(Cells(8, 11, 59), "3. Three" + std::string(51, ' '));
  EXPECT_EQ(Cells(8, 11, 59, true), std::string(59, '\x1F'));
  EXPECT_EQ(Cells(7, 11, 59, true), std::string(59, '\x07'));
}

TEST_F(ArticleMenu, EscapeLeavesAndKeepsTheLastChoice) {
  Articles({"One", "Two", "Three"});
  run.ChosenArticle = 2;
  device.PushScan(platform::scan::Down);
  device.PushKey(platform::KeyEscape);
  index::ShowArticleMenu(run, issue);
  EXPECT_TRUE(run.QuitRequested);
  EXPECT_EQ(run.ChosenArticle, 2);
}

TEST_F(ArticleMenu, OpensOnItemOneEveryTime) {
  Articles({"One", "Two", "Three"});
  for (int round = 0; round < 2; ++round) {
    device.PushScan(platform::scan::End);
    device.PushKey(platform::KeyEnter);
    index::ShowArticleMenu(run, issue);
    EXPECT_EQ(run.ChosenArticle, 3);
  }
  // Enter without any movement gives 1, so the highlight left on 3 by the earlier rounds is not
  // carried over.
  device.PushKey(platform::KeyEnter);
  index::ShowArticleMenu(run, issue);
  EXPECT_EQ(run.ChosenArticle, 1);
}

TEST_F(ArticleMenu, LongTitleLosesItsEnd) {
  std::string title(60, 'T');
  title[54] = 'E';  // the 55th character is the last one shown
  Articles({"1", "2", "3", "4", "5", "6", "7", "8", "9", ""});
  issue.ArticleTable[10].Title = title;
  device.PushScan(platform::scan::End);
  device.PushKey(platform::KeyEnter);
  index::ShowArticleMenu(run, issue);
  // Item 10 is expected on row 14 rather than 5 + 10, so the list has scrolled by one. "10. "
  // takes 4 of the 59 columns and leaves 55 for the title, with the border intact after them.
  EXPECT_EQ(Cells(14, 11, 60), "10. " + title.substr(0, 55) + "\xB3");
}

TEST_F(ArticleMenu, EmptyIndexGivesOneBlankItem) {
  Articles({""});
  device.PushKey(platform::KeyEnter);
  index::ShowArticleMenu(run, issue);
  EXPECT_EQ(run.ChosenArticle, 1);
  EXPECT_EQ(Cells(6, 11, 59), "1. " + std::string(56, ' '));
}

TEST_F(ArticleMenu, AWindowPastTheRightEdgeStillOpens) {
  Articles({"One"});
  issue.MenuLeft = 200;  // the right border would be column 260, 4 as a byte
  device.PushKey(platform::KeyEnter);
  index::ShowArticleMenu(run, issue);
  EXPECT_FALSE(run.QuitRequested);
  EXPECT_EQ(run.ChosenArticle, 1);
}

class ArticleMenuMouse : public ArticleMenu {
 protected:
  ArticleMenuMouse() : ArticleMenu(true) {}
};

TEST_F(ArticleMenuMouse, ClickTwiceChoosesAndRightButtonLeaves) {
  Articles({"One", "Two", "Three", "Four", "Five"});
  // Row 9 holds item 4, since the top border is on row 5.
  device.PushClick(1, 20, 9);
  device.PushClick(1, 20, 9);
  index::ShowArticleMenu(run, issue);
  EXPECT_EQ(run.ChosenArticle, 4);
  EXPECT_TRUE(device.mouseReportsOn);
  device.PushClick(2, 1, 1);
  index::ShowArticleMenu(run, issue);
  EXPECT_TRUE(run.QuitRequested);
  EXPECT_EQ(run.ChosenArticle, 4);
}

}  // namespace
}  // namespace kova
