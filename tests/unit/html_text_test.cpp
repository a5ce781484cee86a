// The HTML export's text and head: every byte as its screen glyph with markup's characters
// escaped, the palette as one class a colour, and a policy that names exactly the page's
// own style and script.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "authoring/html_digest.h"
#include "authoring/html_document.h"
#include "authoring/html_text.h"
#include "platform/cp437.h"
#include "platform/terminal/colour_map.h"

namespace kova {
namespace {

std::string Utf8Glyph(std::uint8_t b) {
  std::string s;
  platform::AppendGlyphUtf8(s, b);
  return s;
}

TEST(HtmlText, EveryByteIsItsGlyphAndMarkupIsEscaped) {
  // clang-format off
  const struct { std::uint8_t b; const char* html; } cases[] = {
      {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"},
      {0x00, " "}, {0x01, "☺"}, {0x0A, "◙"}, {0x0D, "♪"}, {0x1A, "→"}, {0x1B, "←"},
      {0x7F, "⌂"}, {0xB3, "│"}, {0xDB, "█"}, {0xFF, "\u00A0"}, {'A', "A"}, {'@', "@"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(authoring::HtmlGlyph(c.b), c.html) << int{c.b};
  // Every other byte is the glyph the screen shows, and no glyph is markup or a control.
  for (int b = 0; b < 256; ++b) {
    const std::string_view html = authoring::HtmlGlyph(static_cast<std::uint8_t>(b));
    if (html.front() == '&') continue;
    EXPECT_EQ(html, Utf8Glyph(static_cast<std::uint8_t>(b))) << b;
    EXPECT_EQ(html.find_first_of("<>&\"'"), std::string_view::npos) << b;
    EXPECT_GE(static_cast<unsigned char>(html.front()), 0x20) << b;
  }
}

TEST(HtmlText, HostileBytesStayText) {
  // clang-format off
  const struct { const char* bytes; const char* html; } cases[] = {
      {"</pre><script>alert(1)</script>",
       "&lt;/pre&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"\"><img src=x onerror=alert(1)>", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"},
      {"&#x3c;script&#x3e;", "&amp;#x3c;script&amp;#x3e;"},
      {"' onmouseover='x", "&#39; onmouseover=&#39;x"},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::string glyphs, utf8;
    authoring::AppendHtmlGlyphs(glyphs, c.bytes);
    authoring::AppendHtmlUtf8(utf8, c.bytes);
    EXPECT_EQ(glyphs, c.html);
    EXPECT_EQ(utf8, c.html);
  }
  // UTF-8 text keeps its characters; only the five are escaped.
  std::string utf8;
  authoring::AppendHtmlUtf8(utf8, "Zürich & <Genève>");
  EXPECT_EQ(utf8, "Zürich &amp; &lt;Genève&gt;");
}

std::string Hex(const std::array<std::uint8_t, 32>& digest) {
  std::string hex;
  for (std::uint8_t b : digest) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex;
}

// The published test vectors, across the one- and two-block paddings.
TEST(HtmlDigest, Sha256OfKnownTexts) {
  EXPECT_EQ(Hex(authoring::Sha256("")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Hex(authoring::Sha256("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Hex(authoring::Sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(Hex(authoring::Sha256(std::string(1000000, 'a'))),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  EXPECT_EQ(authoring::CspHash(""), "sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
  EXPECT_EQ(authoring::CspHash("abc"), "sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
}

// The colours the screen draws in direct colour are the pages' colours, one rule each.
TEST(HtmlDocument, OneRuleAColourInTheScreensPalette) {
  const std::string_view style = authoring::PageStyle();
  for (int i = 0; i < 16; ++i) {
    const platform::TerminalColours direct =
        platform::MapAttribute(static_cast<std::uint8_t>(i), platform::ColourDepth::Direct);
    // Direct colour keeps black and blue above 255 with a 1 in green.
    const unsigned rgb = static_cast<unsigned>(direct.foreground) & ~(i < 2 ? 0x100u : 0u);
    EXPECT_EQ(authoring::HtmlPalette[i], rgb) << i;
    char fg[32], bg[48];
    std::snprintf(fg, sizeof fg, ".f%X{color:#%06X}", i, rgb);
    std::snprintf(bg, sizeof bg, ".b%X::before{background-color:#%06X}", i, rgb);
    for (const char* rule : {fg, bg}) {
      const std::size_t at = style.find(rule);
      EXPECT_NE(at, std::string_view::npos) << rule;
      EXPECT_EQ(style.find(std::string_view(rule).substr(0, 4), at + 1), std::string_view::npos)
          << rule << " has a second rule";
    }
  }
}

TEST(HtmlDocument, PolicyAllowsOnlyThePagesOwnStyleAndScript) {
  const std::string policy = authoring::PagePolicy();
  EXPECT_EQ(policy.rfind("default-src 'none';", 0), 0u) << policy;
  EXPECT_NE(policy.find("style-src '" + authoring::CspHash(authoring::PageStyle()) + "';"),
            std::string::npos)
      << policy;
  EXPECT_NE(policy.find("script-src '" + authoring::CspHash(authoring::PageScript()) + "';"),
            std::string::npos)
      << policy;
  for (const char* kept : {"img-src 'none'", "base-uri 'none'", "form-action 'none'"})
    EXPECT_NE(policy.find(kept), std::string::npos) << kept;
  for (const char* never : {"unsafe", "http", "data:", "*", "self"})
    EXPECT_EQ(policy.find(never), std::string::npos) << never;
  // The keys' script follows the links by the ids the pages give them.
  for (std::string_view id : {authoring::PreviousId, authoring::NextId, authoring::UpId})
    EXPECT_NE(authoring::PageScript().find("\"" + std::string(id) + "\""), std::string_view::npos);
}

}  // namespace
}  // namespace kova
