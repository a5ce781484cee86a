// Code page 437 and Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kova::platform {

// The glyph of byte `b` as the PC screen shows it: 0x01-0x1F and 0x7F are the pictures
// (smileys, card suits, arrows, the house), 0x00 is a blank, 0xFF the no-break space.
char32_t Cp437ToUnicode(std::uint8_t b);

// Appends that glyph to `out` in UTF-8.
void AppendGlyphUtf8(std::string& out, std::uint8_t b);

// The byte whose glyph is `u`, or -1 when code page 437 lacks it. The ASCII controls map
// to themselves, so typed control characters stay what they are.
int UnicodeToCp437(char32_t u);

// The bytes whose glyphs `utf8` spells, for a text typed on a UTF-8 command line: null when
// it is no well-formed UTF-8 (shortest forms only) or holds a character the code page lacks.
std::optional<std::string> Cp437FromUtf8(std::string_view utf8);

}  // namespace kova::platform
