#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/issue_source.h"
#include "platform/process_end.h"
#include "tests/unit/headless.h"

namespace kova {
namespace {

using testing::IssueDirTest;

std::vector<std::string> ReadAll(platform::TextFile& file) {
  std::vector<std::string> lines;
  while (!file.AtEnd()) lines.push_back(file.ReadLine());
  return lines;
}

// The same through ReadLineInto, into a buffer with a guard byte after its 255: a write past
// the room shows as a changed guard.
std::vector<std::string> ReadAllInto(platform::TextFile& file) {
  constexpr char Guard = '\x5A';
  std::vector<std::string> lines;
  while (!file.AtEnd()) {
    char chars[platform::MaxTextLength + 1];
    chars[platform::MaxTextLength] = Guard;
    const std::size_t length =
        file.ReadLineInto(std::span<char, platform::MaxTextLength>(chars, platform::MaxTextLength));
    EXPECT_LE(length, platform::MaxTextLength);
    EXPECT_EQ(chars[platform::MaxTextLength], Guard) << "written past the 255 characters";
    lines.emplace_back(chars, std::min(length, platform::MaxTextLength));
  }
  return lines;
}

struct LinesCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class TextLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(TextLines, FromMemory) {
  platform::TextFile file;
  file.OpenBytes(GetParam().bytes);
  EXPECT_EQ(ReadAll(file), GetParam().lines);
  EXPECT_EQ(file.ReadLine(), "") << "reading at the end gives an empty line";
}

TEST_P(TextLines, IntoABuffer) {
  platform::TextFile file;
  file.OpenBytes(GetParam().bytes);
  EXPECT_EQ(ReadAllInto(file), GetParam().lines);
  char chars[platform::MaxTextLength];
  EXPECT_EQ(file.ReadLineInto(chars), 0u) << "reading at the end gives an empty line";
}

// Each line kept is the bytes at the place LineStart gives, and the places only grow: a
// reader can take a line from the file again from there.
TEST_P(TextLines, EachLineIsTheBytesWhereItStarts) {
  const std::string& bytes = GetParam().bytes;
  platform::TextFile file;
  file.OpenBytes(bytes);
  std::uint64_t last = 0;
  for (const std::string& line : GetParam().lines) {
    ASSERT_FALSE(file.AtEnd());
    EXPECT_EQ(file.ReadLine(), line);
    const std::uint64_t start = file.LineStart();
    ASSERT_LE(start + line.size(), bytes.size()) << line;
    EXPECT_EQ(bytes.substr(start, line.size()), line);
    if (&line != &GetParam().lines.front()) {
      EXPECT_GT(start, last) << line;
    }
    last = start;
  }
}

const std::string Long300 = std::string(255, 'a') + std::string(45, 'b');

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Rules, TextLines,
    ::testing::Values(
        LinesCase{"Empty", "", {}},
        LinesCase{"CrLf", "A\r\nB\r\n", {"A", "B"}},
        LinesCase{"NoFinalLineEnd", "A\r\nB", {"A", "B"}},
        LinesCase{"LoneCr", "A\rB", {"A", "B"}},
        LinesCase{"LoneLfIsACharacter", "A\nB\n", {"A\nB\n"}},
        LinesCase{"LfCrIsCharacterThenEnd", "A\n\rB", {"A\n", "B"}},
        LinesCase{"TwoLineEndsGiveEmptyLast", "A\r\n\r\n", {"A", ""}},
        LinesCase{"CrCrLf", "A\r\r\nB", {"A", "", "B"}},
        LinesCase{"LongLineCutRestSkipped", Long300 + "\r\nnext\r\n",
                  {std::string(255, 'a'), "next"}},
        LinesCase{"CtrlZEndsInsideLine", "one\r\nse\x1Avenxx\r\n", {"one", "se"}},
        LinesCase{"CtrlZFirst", "\x1A" "A\r\n", {}},
        LinesCase{"CtrlZAfterLineEnd", "A\r\n\x1A", {"A"}},
        LinesCase{"NulAndHighBytesKept", std::string("a\0\xFF\x80", 4) + "\r\n",
                  {std::string("a\0\xFF\x80", 4)}}),
    [](const auto& instance) { return std::string(instance.param.name); });
// clang-format on

TEST_F(IssueDirTest, LineEndsAcrossTheReadBuffer) {
  // Line ends that straddle the reader's 8 KiB buffer, and a long line that does.
  std::string bytes;
  bytes += std::string(8191, 'x') + "\r\n";           // CR last in the buffer, LF first in the next
  bytes += std::string(20000, 'y') + "\r\n" + "end";  // a long line skipped across buffers
  WriteFile("LINES.TXT", bytes);
  platform::TextFile file;
  ASSERT_TRUE(file.Open(platform::DirectorySource(), "LINES.TXT"));
  const std::vector<std::string> lines{std::string(255, 'x'), std::string(255, 'y'), "end"};
  EXPECT_EQ(ReadAll(file), lines);
  EXPECT_EQ(file.LineStart(), 8193u + 20002u) << "the last line, two buffers on";
  file.Close();
  // Each line's start, read after the line, as the buffer is refilled under it.
  ASSERT_TRUE(file.Open(platform::DirectorySource(), "LINES.TXT"));
  for (const std::uint64_t start : {0u, 8193u, 8193u + 20002u}) {
    file.ReadLine();
    EXPECT_EQ(file.LineStart(), start);
  }
  file.Close();
  ASSERT_TRUE(file.Open(platform::DirectorySource(), "LINES.TXT"));
  EXPECT_EQ(ReadAllInto(file), lines);
  file.Close();
}

TEST_F(IssueDirTest, ReadIntoAcrossTheReadBuffer) {
  // After a padding line, each place near the end of the first 8 KiB read in turn gets a
  // short line's characters, its CR, its LF and the 0x1A after it (first sweep), or the
  // 255th character of a long line (second sweep).
  const std::string shortLine = "0123456789ABCDEFGHIJ";
  struct Sweep {
    std::size_t firstPadding, lastPadding;
    std::string rest;
    std::vector<std::string> restLines;
    std::size_t lastStart;  // where the rest's last line starts in it
  } sweeps[] = {
      {8165, 8192, shortLine + "\r\nk\x1A!", {shortLine, "k"}, 22},
      {7930, 7940, std::string(300, 'b') + "\r\nk", {std::string(255, 'b'), "k"}, 302},
  };
  for (const Sweep& sweep : sweeps) {
    for (std::size_t padding = sweep.firstPadding; padding <= sweep.lastPadding; ++padding) {
      WriteFile("EDGE.TXT", std::string(padding, 'a') + "\r\n" + sweep.rest);
      std::vector<std::string> lines{std::string(255, 'a')};
      lines.insert(lines.end(), sweep.restLines.begin(), sweep.restLines.end());
      platform::TextFile file;
      ASSERT_TRUE(file.Open(platform::DirectorySource(), "EDGE.TXT"));
      EXPECT_EQ(ReadAllInto(file), lines) << padding;
      EXPECT_EQ(file.LineStart(), padding + 2 + sweep.lastStart) << padding;
      file.Close();
    }
  }
}

TEST_F(IssueDirTest, ReadErrorIsARunTimeError) {
  int fd = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  platform::TextFile file;
  file.Adopt(fd);
  EXPECT_EQ(ExitCodeOf([&] { file.ReadLine(); }), EISDIR);
  EXPECT_NE(platform::HeldConsoleText().find("Runtime error 021 at "), std::string::npos)
      << platform::HeldConsoleText();
  char chars[platform::MaxTextLength];
  EXPECT_EQ(ExitCodeOf([&] { file.ReadLineInto(chars); }), EISDIR);
}

}  // namespace
}  // namespace kova
