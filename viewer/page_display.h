// The article's page on rows 1 to 24 and the viewer's message line on row 25.
#pragma once

#include <cstdint>

#include "viewer/viewer_state.h"

namespace kova::viewer {

constexpr std::uint8_t DefaultAttr = 0x07;  // light grey on black
constexpr std::uint8_t HitAttr = 0x20;      // black on green

// Paints all 24 text rows: row r shows line TopLine + r with its colour codes obeyed, the
// hit line without them in black on green, rows outside the article blank.
void PaintPage(const ViewerState& state);

// Builds PositionText and the viewer's message line (command bar, position, top or end
// marker) and paints it.
void ShowPosition(ViewerState& state);

}  // namespace kova::viewer
