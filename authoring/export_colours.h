// The colours an export draws a cell's attribute in: foreground the low four bits,
// background bits 4-6 and blink bit 7, as the screen shows them; or, with `ice`, bit 7 as
// the bright half of the background (bits 4-7), as art drawn for that mode expects.
#pragma once

#include <cstdint>

namespace kova::authoring {

struct CellColours {
  int foreground;  // PC colour number, 0-15
  int background;  // 0-7, or 0-15 with ice
  bool blink;
};

constexpr CellColours ColoursOf(std::uint8_t attr, bool ice) {
  const bool bit7 = (attr & 0x80) != 0;
  return {attr & 0x0F, ice ? attr >> 4 : (attr >> 4) & 0x07, bit7 && !ice};
}

}  // namespace kova::authoring
