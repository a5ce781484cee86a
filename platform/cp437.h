// Code page 437 and Unicode.
#pragma once

#include <array>
#include <cstddef>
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

// A glyph in UTF-8: the first `length` (1-3) of `bytes`, as every glyph lies in the basic
// plane. Four bytes in all, so that a writer may copy the three and step by the length.
struct GlyphUtf8 {
  char bytes[3];
  std::uint8_t length;
};

// Every byte's glyph in UTF-8, by byte: for writers that convert whole lines.
const std::array<GlyphUtf8, 256>& GlyphUtf8Table();

// Printable ASCII, the bytes that are their own glyphs.
constexpr bool IsPlainAscii(std::uint8_t b) { return b >= 0x20 && b < 0x7F; }

// How many bytes at the start of `bytes` are printable ASCII (0x20-0x7E). Those glyphs are
// the characters themselves, so such a run's UTF-8 form is the run as it stands.
std::size_t PlainAsciiRun(std::string_view bytes);

// The byte whose glyph is `u`, or -1 when code page 437 lacks it. The ASCII controls map
// to themselves, so typed control characters stay what they are.
int UnicodeToCp437(char32_t u);

// The bytes whose glyphs `utf8` spells, for a text typed on a UTF-8 command line: null when
// it is no well-formed UTF-8 (shortest forms only) or holds a character the code page lacks.
std::optional<std::string> Cp437FromUtf8(std::string_view utf8);

}  // namespace kova::platform
