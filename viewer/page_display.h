// The article's page on rows 1 to R and the viewer's message line on the bottom row, R
// being the screen's rows but that one.
#pragma once

#include <cstdint>

#include "viewer/scroll_rules.h"
#include "viewer/viewer_state.h"

namespace kova::viewer {

constexpr std::uint8_t DefaultAttr = 0x07;  // light grey on black
constexpr std::uint8_t HitAttr = 0x20;      // black on green

// R, the text rows of the page on the screen as tall as it is now.
int PageRows();
// The scroll rules for that page.
inline PageRules CurrentPageRules() { return PageRules{PageRows()}; }
// Holds TopLine to the bounds of the page as tall as it is now.
inline void HoldToPage(ViewerState& state) {
  state.TopLine = CurrentPageRules().Hold(state.TopLine, state.LineCount);
}

// Paints all R text rows: row r shows line TopLine + r with its colour codes obeyed, the
// hit line without them in black on green, rows outside the article blank. When the page
// only moved a line since the last paint, and nothing else has written on its rows, the
// rows that stay are shifted and only the one that came in is painted.
void PaintPage(ViewerState& state);

// Builds PositionText and the viewer's message line (command bar, position, top or end
// marker) and paints it on the bottom row.
void ShowPosition(ViewerState& state);

}  // namespace kova::viewer
