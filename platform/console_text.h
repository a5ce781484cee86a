// Code page 437 text as the user's console shows it: the glyphs in the user's locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kova::platform {

// Appends the glyph of byte `b` (see Cp437ToUnicode) in the locale's multibyte encoding;
// false, with nothing appended, when the locale cannot show it.
bool AppendLocaleGlyph(std::string& out, std::uint8_t b);

// `text` for a console line: each byte's glyph in the locale, and control bytes and glyphs
// the locale lacks as "?", so that text from a file can never carry an escape sequence.
std::string ConsoleText(std::string_view text);

}  // namespace kova::platform
