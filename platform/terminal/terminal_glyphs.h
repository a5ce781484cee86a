// What stands in for a code page 437 glyph on a terminal that cannot show Unicode.
#pragma once

#include <cstdint>

namespace kova::platform {

// The VT100 line-drawing letter (the terminfo "acsc" key: 'q' horizontal, 'x' vertical,
// 'l' 'k' 'm' 'j' corners, 't' 'u' 'v' 'w' tees, 'n' cross, 'a' shade, '0' block) for a
// box-drawing, shade or full-block byte; 0 for any other byte. Double lines become single.
char LineDrawingLetter(std::uint8_t b);

// A plain character for a line-drawing letter, for terminals without line drawing.
char LineDrawingAscii(char letter);

// The printable ASCII character that stands in for a byte's glyph where the locale has no
// character for it: ASCII as itself, the blanks (0x00, 0xFF) as a space, arrows as
// ^ v > <, blocks as '#', bullets as '*' or 'o', accented letters as their base letter,
// Greek and mathematical signs as the nearest ASCII. Line drawing reads as - | +.
char AsciiFallback(std::uint8_t b);

}  // namespace kova::platform
