#include "authoring/html_text.h"

#include <array>
#include <cstring>

#include "platform/cp437.h"

namespace kova::authoring {

namespace {

// The character references of the characters markup is made of.
std::string_view Reference(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&#39;";
    default: return {};
  }
}

struct Glyph {
  char bytes[6];
  std::uint8_t length;
};

// Every byte's HTML, made once from the glyph table.
std::array<Glyph, 256> MakeGlyphs() {
  std::array<Glyph, 256> glyphs{};
  for (std::size_t b = 0; b < glyphs.size(); ++b) {
    std::string html(Reference(static_cast<char>(b)));
    if (html.empty()) platform::AppendGlyphUtf8(html, static_cast<std::uint8_t>(b));
    std::memcpy(glyphs[b].bytes, html.data(), html.size());
    glyphs[b].length = static_cast<std::uint8_t>(html.size());
  }
  return glyphs;
}

// Made on first use: the program seldom writes a page.
const std::array<Glyph, 256>& Glyphs() {
  static const std::array<Glyph, 256> glyphs = MakeGlyphs();
  return glyphs;
}

}  // namespace

std::string_view HtmlGlyph(std::uint8_t b) {
  const Glyph& glyph = Glyphs()[b];
  return {glyph.bytes, glyph.length};
}

void AppendHtmlGlyphs(std::string& out, std::string_view bytes) {
  for (char c : bytes) out += HtmlGlyph(static_cast<std::uint8_t>(c));
}

void AppendHtmlUtf8(std::string& out, std::string_view text) {
  for (char c : text) {
    const std::string_view reference = Reference(c);
    if (reference.empty()) {
      out += c;
    } else {
      out += reference;
    }
  }
}

}  // namespace kova::authoring
