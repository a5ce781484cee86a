#include "viewer/article_loader.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "platform/process_end.h"
#include "platform/video.h"
#include "session/message_line.h"
#include "tests/unit/name_rule_cases.h"
#include "tests/unit/viewer_fixture.h"
#include "viewer/line_store.h"

namespace kova {
namespace {

class ArticleLoader : public testing::ArticleTest {
 protected:
  std::vector<std::string> Load(const std::string& bytes) {
    WriteFile("ART.TXT", bytes);
    viewer::ViewerState state;
    Fresh(state);
    viewer::LoadArticle(state);
    std::vector<std::string> lines;
    for (std::uint16_t n = 1; n <= state.LineCount; ++n)
      lines.emplace_back(state.Article.LineText(n));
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
    Fresh(state);
    viewer::LoadArticle(state);
    EXPECT_EQ(state.LineCount, 10000) << lines;
    EXPECT_EQ(state.Article.LineText(10000), NumberedLine(10000));
    EXPECT_EQ(run.Message.Text, viewer::LoadingText);
  }
}

TEST_F(ArticleLoader, ChargesOneBlockPerLineAndPaintsTheFigureAfterTheLast) {
  for (int lines : {1, 4, 5, 40, 4097}) {
    const std::size_t before = platform::HeapFreeTotal();
    WriteNumberedArticle(lines);
    viewer::ViewerState state;
    Fresh(state);
    viewer::LoadArticle(state);
    EXPECT_EQ(before - platform::HeapFreeTotal(), std::size_t(lines) * 256) << lines;
    EXPECT_EQ(state.Article.LinesHeld(), lines);
    const std::string figure = std::to_string(platform::HeapFreeTotal() / 1024) + "k";
    const std::string row = RowText(25);
    EXPECT_EQ(row, "Loading ...... please wait." + std::string(53 - figure.size(), ' ') + figure)
        << lines;
    state.Article.ReleaseLines(state.LineCount);
    EXPECT_EQ(platform::HeapFreeTotal(), before) << lines;
  }
}

// The load stops at the line whose charge does not fit, before reading it, and leaves the
// screen as it was after the line before: the figure repainted alone on each line shows what
// the whole message line would. On the longer loads the figure narrows on the way, from
// 1000k and from 11k down to 0k.
TEST_F(ArticleLoader, AFullHeapIsRunTimeError203AtTheLineThatDoesNotFit) {
  const struct {
    std::uint16_t linesThatFit;
    std::size_t spare;  // bytes left over, less than a line
  } cases[] = {{10, 0}, {10, 255}, {1, 17}, {0, 255}, {45, 100}, {4001, 100}};
  WriteNumberedArticle(5000);
  for (const auto& c : cases) {
    platform::ResetConsole();
    platform::ResetHeap(std::size_t{c.linesThatFit} * 256 + c.spare);
    run.Message.Set("Welcome");
    run.Message.Paint();
    std::array<std::uint8_t, platform::ScreenImageBytes> before, loaded, whole;
    platform::CopyScreenTo(before.data());
    viewer::ViewerState state;
    Fresh(state);
    EXPECT_EQ(ExitCodeOf([&] { viewer::LoadArticle(state); }), 203) << c.linesThatFit;
    EXPECT_EQ(platform::HeldConsoleText(), "Runtime error 203 at HeapTake (heap full).\n");
    EXPECT_EQ(state.LineCount, c.linesThatFit + 1) << "the line that did not fit";
    EXPECT_EQ(state.Article.LinesHeld(), c.linesThatFit);
    EXPECT_EQ(platform::HeapFreeTotal(), c.spare);
    EXPECT_EQ(state.Article.LineText(std::uint16_t(c.linesThatFit + 1)), "");

    platform::CopyScreenTo(loaded.data());
    const std::string loadedRow = RowText(25);
    if (c.linesThatFit == 0) {
      EXPECT_TRUE(loaded == before) << "the screen changed before the first line";
    } else {
      EXPECT_EQ(state.Article.LineText(c.linesThatFit), NumberedLine(c.linesThatFit));
      run.Message.Paint();
      platform::CopyScreenTo(whole.data());
      EXPECT_TRUE(loaded == whole) << c.linesThatFit << " lines: row 25 reads\n"
                                   << loadedRow << "\ninstead of\n"
                                   << RowText(25);
    }
  }
}

// The store without the loader: lines stored in place of 256-byte blocks, packed.
class LineStoreTest : public testing::HeadlessTest {
 protected:
  // Line n of a test article: `length` bytes that differ from line to line and run through
  // every byte value, NUL included.
  static std::string Pattern(std::uint16_t n, std::size_t length) {
    std::string text(length, '\0');
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(n * 7 + i);
    return text;
  }
  viewer::LineStore store;
};

TEST_F(LineStoreTest, KeepsLinesOfEveryLengthUpTo255) {
  const struct {
    std::size_t given, kept;
  } cases[] = {{0, 0}, {1, 1}, {254, 254}, {255, 255}, {256, 255}, {300, 255}};
  std::uint16_t n = 0;
  for (const auto& c : cases) {
    ++n;
    store.StoreLine(n, Pattern(n, c.given));
  }
  n = 0;
  for (const auto& c : cases) {
    ++n;
    EXPECT_EQ(store.LineText(n), Pattern(n, c.kept)) << c.given;
  }
  EXPECT_EQ(store.LineText(n + 1), "") << "a line never stored";
}

// 256 lines of 255 fill a chunk exactly; the next starts a new one, and the lines on both
// sides of the edge keep their bytes.
TEST_F(LineStoreTest, FullLinesFillAChunkExactly) {
  constexpr std::uint16_t PerChunk = viewer::ChunkBytes / platform::LineBlockBytes;
  for (std::uint16_t n = 1; n <= PerChunk; ++n) store.StoreLine(n, Pattern(n, 255));
  EXPECT_EQ(store.ChunksHeld(), 1u);
  // The room a line is read into is a whole line's, whatever it then holds.
  store.StoreLine(PerChunk + 1, "");
  EXPECT_EQ(store.ChunksHeld(), 2u);
  store.StoreLine(PerChunk + 2, Pattern(PerChunk + 2, 255));
  EXPECT_EQ(store.ChunksHeld(), 2u);
  for (std::uint16_t n = PerChunk - 1; n <= PerChunk; ++n)
    EXPECT_EQ(store.LineText(n), Pattern(n, 255)) << n;
  EXPECT_EQ(store.LineText(PerChunk + 1), "");
  EXPECT_EQ(store.LineText(PerChunk + 2), Pattern(PerChunk + 2, 255));
}

// A full article of lines of all lengths: every line reads back, the views taken as the
// lines went in stay valid, the chunks hold the text with no more than a line's room lost
// at each chunk's end, and each line is charged one block.
TEST_F(LineStoreTest, TenThousandLinesArePackedAndNeverMove) {
  std::vector<std::string_view> views;
  std::size_t packedBytes = 0;
  for (std::uint16_t n = 1; n <= viewer::MaxLines; ++n) {
    const std::size_t length = (n * 37u) % 256;
    store.StoreLine(n, Pattern(n, length));
    views.push_back(store.LineText(n));
    packedBytes += length + 1;
  }
  EXPECT_EQ(store.LinesHeld(), viewer::MaxLines);
  EXPECT_EQ(platform::HeapFreeTotal(), platform::HeapBudget - 10000u * 256);
  for (std::uint16_t n = 1; n <= viewer::MaxLines; ++n) {
    ASSERT_EQ(store.LineText(n), Pattern(n, (n * 37u) % 256)) << n;
    ASSERT_EQ(store.LineText(n).data(), views[n - 1u].data()) << n << " moved";
  }
  // A chunk is given up only when a whole line no longer fits in it.
  const std::size_t leastUsed = viewer::ChunkBytes - platform::LineBlockBytes + 1;
  EXPECT_LE(store.ChunksHeld(), (packedBytes + leastUsed - 1) / leastUsed);
  EXPECT_GE(store.ChunksHeld(), (packedBytes + viewer::ChunkBytes - 1) / viewer::ChunkBytes);
}

TEST_F(LineStoreTest, ReleaseGivesBackChargesAndChunksAndTheStoreIsReused) {
  for (std::uint16_t n = 1; n <= 600; ++n) store.StoreLine(n, Pattern(n, 200));
  ASSERT_EQ(store.ChunksHeld(), 2u);
  // Lines above the count stay, and so do the chunks they are in.
  store.ReleaseLines(100);
  EXPECT_EQ(store.LinesHeld(), 500);
  EXPECT_EQ(store.ChunksHeld(), 2u);
  EXPECT_EQ(platform::HeapFreeTotal(), platform::HeapBudget - 500u * 256);
  EXPECT_EQ(store.LineText(100), "");
  EXPECT_EQ(store.LineText(101), Pattern(101, 200));
  store.ReleaseLines(600);
  EXPECT_EQ(store.LinesHeld(), 0);
  EXPECT_EQ(store.ChunksHeld(), 0u);
  EXPECT_EQ(platform::HeapFreeTotal(), platform::HeapBudget);
  store.ReleaseLines(600);
  EXPECT_EQ(platform::HeapFreeTotal(), platform::HeapBudget) << "released twice";

  for (std::uint16_t n = 1; n <= 3; ++n) store.StoreLine(n, "again " + std::to_string(n));
  EXPECT_EQ(store.LineText(2), "again 2");
  EXPECT_EQ(store.LineText(4), "");
  EXPECT_EQ(store.ChunksHeld(), 1u);
  // A line stored again is charged once.
  store.StoreLine(2, "changed");
  EXPECT_EQ(store.LineText(2), "changed");
  EXPECT_EQ(store.LineText(3), "again 3");
  EXPECT_EQ(store.LinesHeld(), 3);
  EXPECT_EQ(platform::HeapFreeTotal(), platform::HeapBudget - 3u * 256);
}

// A line costs the budget what a 256-byte block does: as many lines fit as blocks would,
// the free figure falls the same, and the one that does not fit ends the process the same
// way, before anything of it is stored.
TEST_F(LineStoreTest, ALineIsChargedAsABlockWouldBe) {
  for (std::size_t budget : {std::size_t{0}, std::size_t{255}, std::size_t{256},
                             std::size_t{7 * 256 + 3}, std::size_t{64 * 256}}) {
    platform::ResetHeap(budget);
    std::vector<void*> blocks;
    platform::ResetConsole();
    const int blockEnd = ExitCodeOf([&] {
      for (;;) blocks.push_back(platform::HeapTake(platform::LineBlockBytes));
    });
    const std::string blockReport(platform::HeldConsoleText());
    for (void* block : blocks) platform::HeapGive(block, platform::LineBlockBytes);
    ASSERT_EQ(platform::HeapFreeTotal(), budget);

    platform::ResetConsole();
    std::uint16_t stored = 0;
    {
      viewer::LineStore lines;
      const int lineEnd = ExitCodeOf([&] {
        for (;;) {
          lines.StoreLine(static_cast<std::uint16_t>(stored + 1), "x");
          ++stored;
          EXPECT_EQ(platform::HeapFreeTotal(), budget - stored * 256u);
        }
      });
      EXPECT_EQ(lineEnd, blockEnd) << budget;
      EXPECT_EQ(lineEnd, 203);
      EXPECT_EQ(platform::HeldConsoleText(), blockReport);
      EXPECT_EQ(stored, blocks.size()) << budget;
      EXPECT_EQ(lines.LinesHeld(), stored);
      EXPECT_EQ(lines.LineText(static_cast<std::uint16_t>(stored + 1)), "");
    }
    EXPECT_EQ(platform::HeapFreeTotal(), budget) << "the lines that fit were not given back";
  }
}

// Whatever a store still holds when it goes is given back: nothing left over from an
// explicit release, lines above the count released, a whole article never released.
TEST_F(LineStoreTest, AStoreGivesBackWhatItStillHoldsAsItGoes) {
  const struct {
    std::uint16_t stored, released;
  } cases[] = {{0, 0}, {1, 0}, {1, 1}, {600, 100}, {600, 600}, {viewer::MaxLines, 0}};
  for (const auto& c : cases) {
    const std::size_t before = platform::HeapFreeTotal();
    {
      viewer::LineStore lines;
      for (std::uint16_t n = 1; n <= c.stored; ++n) lines.StoreLine(n, Pattern(n, 200));
      lines.ReleaseLines(c.released);
      EXPECT_EQ(before - platform::HeapFreeTotal(), (c.stored - c.released) * 256u) << c.stored;
    }
    EXPECT_EQ(platform::HeapFreeTotal(), before)
        << c.stored << " stored, " << c.released << " released";
  }
}

// Two stores at once, as two viewers' states would hold them: neither sees nor releases
// the other's lines, and the heap is charged for both.
TEST_F(LineStoreTest, TwoStoresKeepTheirOwnLines) {
  viewer::LineStore other;
  store.StoreLine(1, "mine 1");
  other.StoreLine(1, "other 1");
  other.StoreLine(2, "other 2");
  EXPECT_EQ(store.LineText(1), "mine 1");
  EXPECT_EQ(store.LineText(2), "");
  EXPECT_EQ(other.LineText(1), "other 1");
  EXPECT_EQ(store.LinesHeld(), 1);
  EXPECT_EQ(other.LinesHeld(), 2);
  EXPECT_EQ(platform::HeapFreeTotal(), platform::HeapBudget - 3u * 256);

  store.ReleaseLines(viewer::MaxLines);
  EXPECT_EQ(store.ChunksHeld(), 0u);
  EXPECT_EQ(other.ChunksHeld(), 1u);
  EXPECT_EQ(other.LineText(2), "other 2");
  EXPECT_EQ(platform::HeapFreeTotal(), platform::HeapBudget - 2u * 256);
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
    Fresh(state);
    EXPECT_EQ(ExitCodeOf([&] { viewer::LoadArticle(state); }), 5) << c.name;
    EXPECT_EQ(platform::HeldConsoleText(),
              "I cannot find the file: " + c.shownName +
                  "\nPlease make sure it resides in the same directory as this\nEXE file.\n")
        << c.name;
  }
}

// The name rule's table as the chosen article's name: the names the rule refuses end the
// process as a missing file would, every other one loads.
TEST_F(ArticleLoader, TheNameRule) {
  testing::MakeNameRuleFiles(dir, "inside\r\n");
  for (const testing::NameRuleCase& c : testing::NameRuleCases) {
    Choose(testing::NameInIssue(c, dir));
    viewer::ViewerState state;
    Fresh(state);
    if (c.leaves) {
      EXPECT_EQ(ExitCodeOf([&] { viewer::LoadArticle(state); }), 5) << c.what;
      continue;
    }
    viewer::LoadArticle(state);
    EXPECT_EQ(state.Article.LineText(1), "inside") << c.what;
  }
}

TEST_F(ArticleLoader, NamesIgnoreCase) {
  WriteFile("lower.txt", "found\r\n");
  Choose("LOWER.TXT");
  viewer::ViewerState state;
  Fresh(state);
  viewer::LoadArticle(state);
  EXPECT_EQ(state.Article.LineText(1), "found");
}

}  // namespace
}  // namespace kova
