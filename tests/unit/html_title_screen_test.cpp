// The title screen of the HTML export's issue pages, drawn by the program's own code: the
// sample's is the first screen of the golden walk, cell for cell.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/html_cells.h"
#include "authoring/html_title_screen.h"
#include "index/article_menu.h"
#include "index/index_file.h"
#include "platform/cp437.h"
#include "platform/issue_source.h"
#include "platform/terminal/colour_map.h"

namespace kova {
namespace {

// One cell of a recorded screen: its glyph, and its colours as 256-colour entries; a
// blank's foreground does not show, and is not compared.
struct GoldenCell {
  std::string glyph;
  std::string fg, bg;
};

// The first screen of the golden walk: the sample's title image, welcome bar and menu as
// the program shows them on a terminal.
std::vector<std::vector<GoldenCell>> FirstGoldenScreen() {
  std::ifstream in(KOVA_GOLDEN_WALK);
  std::string line;
  while (std::getline(in, line) && !line.starts_with("=== 001")) {
  }
  std::getline(in, line);  // cursor and modes
  std::vector<std::vector<GoldenCell>> rows;
  for (int row = 0; row < 25 && std::getline(in, line); ++row) {
    std::vector<GoldenCell> cells;
    std::size_t at = line.find('|') + 1;
    for (int col = 0; col < 80; ++col) {
      std::size_t end = at + 1;
      while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
      cells.push_back({line.substr(at, end - at), "", ""});
      at = end;
    }
    std::istringstream runs(line.substr(at + 1));
    std::size_t col = 0;
    for (std::string run; runs >> run;) {
      const std::size_t star = run.find('*');
      const int count = star == std::string::npos ? 1 : std::atoi(run.c_str() + star + 1);
      const std::string look = run.substr(0, star);
      const std::size_t slash = look.find('/');
      for (int i = 0; i < count && col < cells.size(); ++i, ++col) {
        cells[col].fg = look.substr(0, slash);
        cells[col].bg = look.substr(slash + 1, look.find('/', slash + 1) - slash - 1);
      }
    }
    rows.push_back(cells);
  }
  return rows;
}

// The sample as the program reads it from its directory.
struct Sample {
  Sample() : previous(std::filesystem::current_path()) {
    std::filesystem::current_path(KOVA_SAMPLE_DIR);
    read = index::ReadIndex(files);
    std::ifstream in(read.issue.TitleImageName, std::ios::binary);
    image.assign(std::istreambuf_iterator<char>(in), {});
  }
  ~Sample() { std::filesystem::current_path(previous); }
  std::filesystem::path previous;
  platform::DirectorySource files;
  index::IssueRead read;
  std::string image;
};

TEST(HtmlTitleScreen, TheSampleAsTheProgramShowsIt) {
  const Sample sample;
  ASSERT_EQ(sample.image.size(), platform::ScreenImageBytes);
  authoring::TitleScreen screen;
  std::string why;
  ASSERT_TRUE(authoring::DrawTitleScreen(sample.read.issue, sample.image, screen, why)) << why;
  const std::vector<std::vector<GoldenCell>> golden = FirstGoldenScreen();
  ASSERT_EQ(golden.size(), 25u);
  for (int row = 1; row <= 25; ++row) {
    const authoring::RowCells cells = authoring::ImageRowCells(screen.cells, row);
    for (int col = 1; col <= 80; ++col) {
      SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(col));
      const authoring::Cell& cell = cells[static_cast<std::size_t>(col - 1)];
      const GoldenCell& want =
          golden[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)];
      std::string glyph;
      platform::AppendGlyphUtf8(glyph, cell.ch);
      const platform::TerminalColours shown =
          platform::MapAttribute(cell.attr, platform::ColourDepth::TwoFiftySix);
      ASSERT_EQ(glyph == "\u00A0" ? std::string(" ") : glyph, want.glyph);
      ASSERT_EQ(std::to_string(shown.background), want.bg);
      if (want.glyph != " ") {
        ASSERT_EQ(std::to_string(shown.foreground), want.fg);
      }
    }
  }
}

// The places of the menu's items are where the screen shows them.
TEST(HtmlTitleScreen, ItemPlacesAreWhereTheMenuShowsItsItems) {
  const struct {
    std::int16_t left, top;
    std::uint16_t count;
  } cases[] = {{5, 3, 12}, {1, 1, 1}, {70, 24, 3}, {-10, -10, 9}, {20, 20, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + " " +
                 std::to_string(c.count));
    index::Issue issue;
    issue.MenuLeft = c.left;
    issue.MenuTop = c.top;
    for (std::uint16_t n = 1; n <= c.count; ++n)
      issue.ArticleTable[n] = {"F.TXT", "Article number " + std::to_string(n)};
    issue.ArticleCount = c.count;
    authoring::TitleScreen screen;
    std::string why;
    ASSERT_TRUE(authoring::DrawTitleScreen(issue, {}, screen, why)) << why;
    const std::vector<authoring::MenuItemPlace> places = authoring::MenuItemPlaces(issue);
    ASSERT_EQ(places.size(), std::min<std::size_t>(c.count, 9));
    for (const authoring::MenuItemPlace& place : places) {
      const authoring::RowCells cells = authoring::ImageRowCells(screen.cells, place.row);
      std::string shown;
      for (int col = place.first; col <= place.last; ++col)
        shown += static_cast<char>(cells[static_cast<std::size_t>(col - 1)].ch);
      std::string item = index::ArticleItemText(issue, place.item);
      item.resize(shown.size(), ' ');
      EXPECT_EQ(shown, item);
      // The frame stands on either side
      EXPECT_EQ(cells[static_cast<std::size_t>(place.first - 2)].ch, 0xB3);
      // (on the right the scroll bar's slider, where it stands)
      const std::uint8_t right = cells[static_cast<std::size_t>(place.last)].ch;
      EXPECT_TRUE(right == 0xB3 || right == 0xB2) << int{right};
    }
  }
}

}  // namespace
}  // namespace kova
