// Screen cells as HTML: a row's cells as runs of one attribute, each run one span of the
// palette's classes ("f7 b1", and "k" when it blinks), every byte its glyph; and the cells
// a page row of the viewer shows an article line in.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/video.h"

namespace kova::authoring {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};
using RowCells = std::array<Cell, platform::ScreenColumns>;

// The 80 cells of a page row showing the stored line `line` (at most 255 characters), as
// the viewer paints them: the line's codes obeyed from light grey on black, blanks after it
// in the attribute in force at its end, nothing past column 80.
RowCells ArticleRowCells(std::string_view line);

// Row `row` (from 1) of a screen image: 80 cells, character then attribute.
RowCells ImageRowCells(std::span<const std::uint8_t> image, int row);

// The classes of `attr`'s run: its foreground and background, and blink (see
// export_colours.h for `ice`).
std::string AttrClasses(std::uint8_t attr, bool ice);

// A link over columns `first` to `last` (from 1) of a row; none when `href` is empty.
struct CellLink {
  int first = 0;
  int last = -1;
  std::string_view href;
};

// Appends `cells` as one row of a screen: a div of runs, then a line end. The cells of
// `link` stand in one a element, whose runs end at its edges.
void AppendRow(std::string& out, std::span<const Cell> cells, bool ice, const CellLink& link = {});

}  // namespace kova::authoring
