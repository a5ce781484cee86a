// Bytes of an issue as HTML text: each byte the glyph the screen shows for it (code page
// 437, the control bytes as their pictures) in UTF-8, with the characters HTML reads as
// markup (& < > " ') as character references, so that no byte of an article can become
// markup, in text or in an attribute's value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kova::authoring {

// The HTML of byte `b`'s glyph: its UTF-8, or a character reference; at most 6 bytes.
std::string_view HtmlGlyph(std::uint8_t b);

// Appends `bytes`, in code page 437, as their glyphs.
void AppendHtmlGlyphs(std::string& out, std::string_view bytes);

// Appends UTF-8 `text` with the five characters escaped; the caller has made it printable
// (library_grep's ArticlePlace for a path, the program's own words).
void AppendHtmlUtf8(std::string& out, std::string_view text);

}  // namespace kova::authoring
