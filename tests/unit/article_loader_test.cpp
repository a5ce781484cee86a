#include "viewer/article_loader.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/heap.h"
#include "platform/process_end.h"
#include "shell/message_line.h"
#include "tests/unit/viewer_fixture.h"
#include "viewer/line_store.h"

namespace kova {
namespace {

using viewer::LineText;

class ArticleLoader : public testing::ArticleTest {
 protected:
  std::vector<std::string> Load(const std::string& bytes) {
    WriteFile("ART.TXT", bytes);
    viewer::ViewerState state;
    viewer::LoadArticle(state);
    std::vector<std::string> lines;
    for (std::uint16_t n = 1; n <= state.LineCount; ++n) lines.emplace_back(LineText(n));
    viewer::ReleaseLines(state.LineCount);
    return lines;
  }
};

TEST_F(ArticleLoader, LinesFollowTheTextFileRules) {
  const std::string longLine(300, 'x');
  // clang-format off
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty file", "", {""}},
      {"Ctrl-Z first", "\x1A" "after", {""}},
      {"CR LF ends", "A\r\nB\r\n", {"A", "B"}},
      {"no final line end", "A\r\nB", {"A", "B"}},
      {"two line ends at the end", "A\r\n\r\n", {"A", ""}},
      {"lone CR", "A\rB", {"A", "B"}},
      {"lone LF is a character", "A\nB\n", {"A\nB\n"}},
      {"long line cut", longLine + "\r\nnext\r\n", {std::string(255, 'x'), "next"}},
      {"Ctrl-Z in line 7", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\nab\x1A" "cd\r\n8\r\n",
       {"1", "2", "3", "4", "5", "6", "ab"}},
      {"bytes kept as stored", std::string("\t@X1F\x00\x01\xFF end", 10) + "\r\n",
       {std::string("\t@X1F\x00\x01\xFF end", 10)}},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(Load(c.bytes), c.lines) << c.name;
}

TEST_F(ArticleLoader, StopsAfter10000LinesWithoutAMessage) {
  for (int lines : {10000, 10001}) {
    WriteNumberedArticle(lines);
    viewer::ViewerState state;
    viewer::LoadArticle(state);
    EXPECT_EQ(state.LineCount, 10000) << lines;
    EXPECT_EQ(LineText(10000), NumberedLine(10000));
    EXPECT_EQ(shell::MessageLine, viewer::LoadingText);
    viewer::ReleaseLines(state.LineCount);
  }
}

TEST_F(ArticleLoader, TakesOneBlockPerLineAndPaintsTheFigureAfterTheLast) {
  const std::size_t before = platform::HeapFreeTotal();
  WriteNumberedArticle(40);
  viewer::ViewerState state;
  viewer::LoadArticle(state);
  EXPECT_EQ(before - platform::HeapFreeTotal(), 40u * 256);
  const std::string figure = std::to_string(platform::HeapFreeTotal() / 1024) + "k";
  EXPECT_EQ(RowText(25).substr(0, 26), "Loading ...... please wait");
  EXPECT_EQ(RowText(25).substr(80 - figure.size()), figure);
  viewer::ReleaseLines(state.LineCount);
  EXPECT_EQ(platform::HeapFreeTotal(), before);
}

TEST_F(ArticleLoader, AFullHeapIsRunTimeError203) {
  WriteNumberedArticle(20);
  platform::ResetHeap(10 * 256);
  viewer::ViewerState state;
  EXPECT_EQ(ExitCodeOf([&] { viewer::LoadArticle(state); }), 203);
  EXPECT_NE(std::string(platform::HeldConsoleText()).find("Runtime error 203 at "),
            std::string::npos);
}

TEST_F(ArticleLoader, AFileThatCannotBeOpenedEndsWithExit5AndItsName) {
  std::filesystem::create_directory(dir / "SUBDIR");
  const struct {
    std::string name;
    std::string shownName;
  } cases[] = {
      {"GONE.TXT", "GONE.TXT"},
      {"SUBDIR", "SUBDIR"},
      {"../ART.TXT", "../ART.TXT"},
      {"", ""},
      // An escape byte from the index must not reach the terminal.
      {"A\x1B[2J.TXT", "A?[2J.TXT"},
  };
  for (const auto& c : cases) {
    platform::ResetConsole();
    Choose(c.name);
    viewer::ViewerState state;
    EXPECT_EQ(ExitCodeOf([&] { viewer::LoadArticle(state); }), 5) << c.name;
    EXPECT_EQ(platform::HeldConsoleText(),
              "I cannot find the file: " + c.shownName +
                  "\nPlease make sure it resides in the same directory as this\nEXE file.\n")
        << c.name;
  }
}

TEST_F(ArticleLoader, NamesIgnoreCase) {
  WriteFile("lower.txt", "found\r\n");
  Choose("LOWER.TXT");
  viewer::ViewerState state;
  viewer::LoadArticle(state);
  EXPECT_EQ(LineText(1), "found");
}

}  // namespace
}  // namespace kova
