// Screen cells as HTML: a page row's cells as the viewer paints them, runs of one
// attribute as one span of classes, links that cut runs at their edges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/html_cells.h"
#include "platform/video.h"
#include "tests/unit/viewer_fixture.h"
#include "viewer/page_display.h"

namespace kova {
namespace {

using authoring::AppendRow;
using authoring::Cell;

class HtmlRowCells : public testing::StoredArticleTest {};

// The row the viewer paints for each line is the row the page shows: the blanks after a
// line in the attribute in force at its end, incomplete codes at the end eating blanks,
// long coded lines, nothing past column 80.
TEST_F(HtmlRowCells, AsTheViewerPaintsThem) {
  const std::vector<std::string> lines = {
      "",
      "plain text",
      "@X1Fwhite on blue to the end",
      "ab@X4Ecd@X07ef",
      "text@X1",
      "text@X",
      "text@X1F",
      "@@X12X34",
      "@X9Fblink@X1Fsteady",
      std::string(100, 'x'),
      "@X2E" + std::string(79, 'y') + "@X4F",
      std::string(60, 'a') + "@X1F" + std::string(120, 'b') + "@X30",
      [] {
        std::string many;
        while (many.size() < 240) many += "@X1Fa@X2Eb";
        return many;
      }(),
      "\x01\x02\x7F\xDB\xFF<&>",
  };
  Lines(lines);
  viewer::PaintPage(state);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    SCOPED_TRACE(lines[n]);
    const authoring::RowCells cells = authoring::ArticleRowCells(lines[n]);
    const int row = static_cast<int>(n) + 1;
    for (int col = 1; col <= platform::ScreenColumns; ++col) {
      const Cell& cell = cells[static_cast<std::size_t>(col - 1)];
      EXPECT_EQ(cell.ch, platform::CellChar(row, col)) << "column " << col;
      EXPECT_EQ(cell.attr, platform::CellAttr(row, col)) << "column " << col;
    }
  }
}

std::vector<Cell> Cells(const std::string& chars, const std::vector<std::uint8_t>& attrs) {
  std::vector<Cell> cells;
  for (std::size_t i = 0; i < chars.size(); ++i)
    cells.push_back({static_cast<std::uint8_t>(chars[i]), attrs[i]});
  return cells;
}

TEST(HtmlRow, RunsOfOneAttributeAreOneSpan) {
  // clang-format off
  const struct { const char* chars; std::vector<std::uint8_t> attrs; const char* html; } cases[] = {
      {"abcd", {0x07, 0x07, 0x07, 0x07}, "<div><span class=\"f7 b0\">abcd</span></div>\n"},
      {"abcd", {0x07, 0x07, 0x1F, 0x1F},
       "<div><span class=\"f7 b0\">ab</span><span class=\"fF b1\">cd</span></div>\n"},
      {"a<b>", {0x1F, 0x9F, 0x9F, 0x1F},
       "<div><span class=\"fF b1\">a</span><span class=\"fF b1 k\">&lt;b</span>"
       "<span class=\"fF b1\">&gt;</span></div>\n"},
      // Cells that look alike but differ in attribute stay apart.
      {"  ", {0x07, 0x0F}, "<div><span class=\"f7 b0\"> </span><span class=\"fF b0\"> </span></div>\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::string out;
    AppendRow(out, Cells(c.chars, c.attrs), false);
    EXPECT_EQ(out, c.html) << c.chars;
  }
}

TEST(HtmlRow, ClassesOfAnAttributeWithAndWithoutIce) {
  // clang-format off
  const struct { std::uint8_t attr; const char* screen; const char* ice; } cases[] = {
      {0x07, "f7 b0", "f7 b0"},
      {0x1F, "fF b1", "fF b1"},
      {0x9F, "fF b1 k", "fF b9"},
      {0xF0, "f0 b7 k", "f0 bF"},
      {0x8C, "fC b0 k", "fC b8"},
      {0x7E, "fE b7", "fE b7"},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(authoring::AttrClasses(c.attr, false), c.screen) << int{c.attr};
    EXPECT_EQ(authoring::AttrClasses(c.attr, true), c.ice) << int{c.attr};
  }
  std::string out;
  AppendRow(out, Cells("x", {0x9F}), true);
  EXPECT_EQ(out, "<div><span class=\"fF b9\">x</span></div>\n");
}

TEST(HtmlRow, ALinkCutsRunsAtItsEdges) {
  const std::vector<Cell> cells = Cells("abcde", {0x07, 0x07, 0x07, 0x1F, 0x1F});
  // clang-format off
  const struct { int first, last; const char* html; } cases[] = {
      {2, 4, "<div><span class=\"f7 b0\">a</span><a href=\"N.html\"><span class=\"f7 b0\">bc</span>"
             "<span class=\"fF b1\">d</span></a><span class=\"fF b1\">e</span></div>\n"},
      {1, 5, "<div><a href=\"N.html\"><span class=\"f7 b0\">abc</span><span class=\"fF b1\">de</span>"
             "</a></div>\n"},
      {5, 9, "<div><span class=\"f7 b0\">abc</span><span class=\"fF b1\">d</span><a href=\"N.html\">"
             "<span class=\"fF b1\">e</span></a></div>\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::string out;
    AppendRow(out, cells, false, {c.first, c.last, "N.html"});
    EXPECT_EQ(out, c.html) << c.first << "-" << c.last;
  }
}

}  // namespace
}  // namespace kova
