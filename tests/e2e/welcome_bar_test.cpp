// The welcome bar on row 25 of the program's text screen: line 4 of the index with its
// highlights, the blue fill, and the free-memory figure ending in column 80.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/issue_dir.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_checks.h"

namespace kova::e2e {
namespace {

// Shown as "Welcome to issue 3, dear readers": "Welcome" (to the blank) and the "d" in
// yellow. The comma stays, the text after the semicolon is another field.
constexpr char WelcomeLine[] = "^Welcome to issue 3, ~dear readers;not shown";
constexpr char WelcomeShown[] = "Welcome to issue 3, dear readers";

bool Highlighted(int col) { return col <= 7 || col == 21; }

// A title image whose every cell is 'T' in white on brown, row 25 included.
std::string TitleImage(std::size_t bytes) {
  std::string image;
  while (image.size() < bytes) image += "T\x6F";
  image.resize(bytes);
  return image;
}

struct BarCase {
  const char* name;
  std::string imageName;  // line 2 of the index
  int imageBytes;         // -1: no such file; -2: a directory of that name
  const char* figure;
  bool titleShown;
};

// Test names and messages show the case's name, not its bytes.
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class WelcomeBarTest : public testing::TestWithParam<BarCase> {};

TEST_P(WelcomeBarTest, ShowsTheWelcomeTextAndFreeMemory) {
  const BarCase& c = GetParam();
  IssueDir issue;
  issue.WriteIndex(SimpleIndex(c.imageName, WelcomeLine));
  if (c.imageBytes >= 0) {
    issue.WriteFile(c.imageName, TitleImage(static_cast<std::size_t>(c.imageBytes)));
  } else if (c.imageBytes == -2) {
    std::filesystem::create_directory(issue.Path() / c.imageName);
  }
  PtyTerminal term;
  PaintUserScreen(term, MakeUserScreen(25, 10, 1));

  term.Start(issue.Path());
  ASSERT_TRUE(WaitForWelcomeBar(term, c.figure));

  const std::string shown = WelcomeShown;
  const int length = static_cast<int>(shown.size());
  const int figureCol = 81 - static_cast<int>(std::string(c.figure).size());
  EXPECT_EQ(term.Text(25, 1, length), shown) << term.Dump();
  const int gap = figureCol - length - 1;
  EXPECT_EQ(term.Text(25, length + 1, gap), std::string(static_cast<std::size_t>(gap), ' '))
      << term.Dump();
  EXPECT_EQ(term.Text(25, figureCol, 81 - figureCol), c.figure);
  for (int col = 1; col <= 80; ++col) {
    SCOPED_TRACE("row 25 col " + std::to_string(col));
    const Cell cell = term.CellAt(25, col);
    EXPECT_EQ(cell.bgIndex, Blue);
    EXPECT_FALSE(cell.blink);
    EXPECT_FALSE(cell.reverse);
    if (col <= length) {
      EXPECT_EQ(cell.fgIndex, Highlighted(col) ? Yellow : White);
    } else if (col >= figureCol) {
      EXPECT_EQ(cell.fgIndex, White);
    }
  }

  // Above the bar the title image, over the banner's row 9 too; without one the text
  // screen starts blank, not with the user's lines.
  for (const int row : {1, 9, 12}) {
    SCOPED_TRACE("row " + std::to_string(row));
    if (c.titleShown) {
      EXPECT_EQ(term.RowText(row), std::string(80, 'T'));
      EXPECT_TRUE(CellColours(term, row, 40, White, Brown));
    } else if (row != 9) {
      EXPECT_EQ(term.RowText(row), std::string(80, ' '));
    }
  }
  term.Send("\x1b");
  ExitStatus status;
  ASSERT_TRUE(term.WaitExit(status));
  EXPECT_EQ(status.code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    TitleImages, WelcomeBarTest,
    testing::Values(BarCase{"NoImageNamed", "", -1, FreeNoTitle, false},
                    BarCase{"ImageMissing", "TITLE.BIN", -1, FreeNoTitle, false},
                    BarCase{"ImageNamesADirectory", "TITLE.BIN", -2, FreeNoTitle, false},
                    BarCase{"Image4000Bytes", "TITLE.BIN", 4000, FreeWithTitle, true},
                    BarCase{"ImageOneByteLonger", "TITLE.BIN", 4001, FreeWithTitle, true}),
    CaseName());

}  // namespace
}  // namespace kova::e2e
