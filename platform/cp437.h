// Code page 437 and Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace kova::platform {

// The glyph of byte `b` as the PC screen shows it: 0x01-0x1F and 0x7F are the pictures
// (smileys, card suits, arrows, the house), 0x00 is a blank, 0xFF the no-break space.
char32_t Cp437ToUnicode(std::uint8_t b);

// Appends that glyph to `out` in UTF-8.
void AppendGlyphUtf8(std::string& out, std::uint8_t b);

// The byte whose glyph is `u`, or -1 when code page 437 lacks it. The ASCII controls map
// to themselves, so typed control characters stay what they are.
int UnicodeToCp437(char32_t u);

}  // namespace kova::platform
