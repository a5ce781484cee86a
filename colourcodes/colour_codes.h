// "@X" colour codes in article lines, written on screen and taken out, as the pieces of
// colourcodes/coded_line.h read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace kova::colourcodes {

// Where a coded write ended: the column after its last character and the attribute then
// in force, so a caller can fill the rest of the row in the line's last colour.
struct CodedEnd {
  int col;
  std::uint8_t attr;
};

// Writes `text` on screen row `row` from column `col` (1 to 80), starting in `attr` and
// obeying its codes. Nothing is written past column 80. Note the order: column first.
CodedEnd WriteCoded(std::string_view text, int col, int row, std::uint8_t attr);

// `text` without its codes. A code formed by a deletion is removed too. Only the first 255
// characters are read.
platform::Text StripCodes(std::string_view text);
// The same into `room`, which holds at least min(text.size(), 255) characters; the length.
std::size_t StripCodesInto(std::string_view text, char* room);
// The length of StripCodes(text), found without making it.
std::size_t StrippedLength(std::string_view text);

}  // namespace kova::colourcodes
