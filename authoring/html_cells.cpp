#include "authoring/html_cells.h"

#include <algorithm>
#include <cstddef>

#include "authoring/export_colours.h"
#include "authoring/html_text.h"
#include "colourcodes/coded_line.h"
#include "colourcodes/colour_codes.h"
#include "platform/text.h"
#include "viewer/page_display.h"

namespace kova::authoring {

namespace {

constexpr std::size_t Width = platform::ScreenColumns;
constexpr char Hex[] = "0123456789ABCDEF";

// The opening tag of a run of each attribute, shown as the screen does and with ice.
struct RunTags {
  std::array<std::string, 256> screen, ice;
};

RunTags MakeRunTags() {
  RunTags tags;
  for (std::size_t attr = 0; attr < 256; ++attr) {
    const auto a = static_cast<std::uint8_t>(attr);
    tags.screen[attr] = "<span class=\"" + AttrClasses(a, false) + "\">";
    tags.ice[attr] = "<span class=\"" + AttrClasses(a, true) + "\">";
  }
  return tags;
}

// Made on first use: the program seldom writes a page.
const RunTags& Tags() {
  static const RunTags tags = MakeRunTags();
  return tags;
}

}  // namespace

RowCells ArticleRowCells(std::string_view line) {
  RowCells cells{};
  cells.fill({' ', viewer::DefaultAttr});
  if (line.find(colourcodes::CodeMark) == std::string_view::npos) {
    // No code: the characters in the default colours, then blanks in them.
    for (std::size_t i = 0; i < line.size() && i < Width; ++i)
      cells[i].ch = static_cast<std::uint8_t>(line[i]);
    return cells;
  }
  // The page's own rule: the line and as many blanks as bring what it shows to 80, cut to a
  // text's 255 characters, written from column 1 with its codes obeyed; what that leaves of
  // the row is blanks in the attribute in force at the text's end.
  const std::size_t visible = colourcodes::StripCodes(line).size();
  platform::Text text(line);
  if (visible < Width) text.append(Width - visible, ' ');
  text.resize(std::min(text.size(), platform::MaxTextLength));
  colourcodes::CodedLine walk(text, viewer::DefaultAttr);
  std::size_t col = 0;
  for (colourcodes::CodedPiece piece; walk.Next(piece);) {
    if (piece.kind != colourcodes::CodedPiece::Kind::Text) continue;
    for (std::size_t i = 0; i < piece.text.size() && col < Width; ++i, ++col)
      cells[col] = {static_cast<std::uint8_t>(piece.text[i]), piece.attr};
  }
  for (; col < Width; ++col) cells[col] = {' ', walk.Attr()};
  return cells;
}

RowCells ImageRowCells(std::span<const std::uint8_t> image, int row) {
  RowCells cells{};
  const auto first = static_cast<std::size_t>(row - 1) * platform::RowBytes;
  for (std::size_t col = 0; col < Width; ++col)
    cells[col] = {image[first + 2 * col], image[first + 2 * col + 1]};
  return cells;
}

std::string AttrClasses(std::uint8_t attr, bool ice) {
  const CellColours colours = ColoursOf(attr, ice);
  std::string classes = {'f', Hex[colours.foreground], ' ', 'b', Hex[colours.background]};
  if (colours.blink) classes += " k";
  return classes;
}

void AppendRow(std::string& out, std::span<const Cell> cells, bool ice, const CellLink& link) {
  const std::array<std::string, 256>& tags = ice ? Tags().ice : Tags().screen;
  const bool linked = !link.href.empty() && link.first <= link.last;
  // A run ends where the attribute changes and at the link's edges.
  auto edge = [&](std::size_t i) {
    const int col = static_cast<int>(i) + 1;
    return linked && (col == link.first || col == link.last + 1);
  };
  bool inLink = false;
  out += "<div>";
  for (std::size_t i = 0; i < cells.size();) {
    const int col = static_cast<int>(i) + 1;
    if (linked && col == link.first) {
      out += "<a href=\"";
      AppendHtmlUtf8(out, link.href);
      out += "\">";
      inLink = true;
    }
    const std::uint8_t attr = cells[i].attr;
    out += tags[attr];
    std::size_t end = i;
    do {
      out += HtmlGlyph(cells[end].ch);
      ++end;
    } while (end < cells.size() && cells[end].attr == attr && !edge(end));
    out += "</span>";
    if (inLink && static_cast<int>(end) >= link.last) {
      out += "</a>";
      inLink = false;
    }
    i = end;
  }
  if (inLink) out += "</a>";
  out += "</div>\n";
}

}  // namespace kova::authoring
