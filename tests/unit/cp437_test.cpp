#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cwchar>
#include <string>

#include "platform/cp437.h"

namespace kova::platform {
namespace {

struct GlyphCase {
  std::uint8_t byte;
  char32_t glyph;
};

// Bytes whose glyph is easy to get wrong: the control range drawn as pictures, the
// places where CP437 differs from Latin-1, and both ends of the table.
// clang-format off
constexpr GlyphCase GlyphCases[] = {
    {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0A, U'\u25D9'},
    {0x0D, U'\u266A'}, {0x1B, U'\u2190'}, {0x18, U'\u2191'}, {0x1F, U'\u25BC'},
    {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'},
    {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xB0, U'\u2591'}, {0xB2, U'\u2593'},
    {0xB3, U'\u2502'}, {0xCD, U'\u2550'}, {0xD5, U'\u2552'}, {0xDB, U'\u2588'},
    {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xFB, U'\u221A'}, {0xFE, U'\u25A0'},
    {0xFF, U'\u00A0'},
};
// clang-format on

TEST(Cp437, BytesShowTheirPcGlyphs) {
  for (const GlyphCase& c : GlyphCases) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << "byte 0x" << std::hex << int(c.byte);
  }
}

TEST(Cp437, NoGlyphIsAControlCharacter) {
  for (int b = 0; b < 256; ++b) {
    char32_t u = Cp437ToUnicode(static_cast<std::uint8_t>(b));
    EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u <= 0x9F)) << "byte 0x" << std::hex << b;
  }
}

TEST(Cp437, EveryGlyphLeadsBackToItsByte) {
  // 0x00 shows as a blank, which is the space's glyph.
  EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(0x00)), 0x20);
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(b))), b)
        << "byte 0x" << std::hex << b;
  }
}

TEST(Cp437, TypedCharacters) {
  // clang-format off
  const struct {
    char32_t typed;
    int byte;
  } cases[] = {
      {U'\u0001', 0x01},  // Ctrl-A stays a control, not the smiley's byte by chance
      {U'\r', 0x0D},      {U'\x1b', 0x1B}, {U'\x7f', 0x7F},   {U'a', 'a'},
      {U'\u00E9', 0x82},  // é
      {U'\u00A0', 0xFF},  {U'\u03B2', 0xE1},  // Greek beta typed for the sharp s
      {U'\u20AC', -1},    // €
      {U'\u00C0', -1},    // À: Latin-1, not in CP437
      {U'\u2603', -1},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(UnicodeToCp437(c.typed), c.byte) << "U+" << std::hex << unsigned(c.typed);
  }
}

TEST(Cp437, EveryGlyphTakesOneColumn) {
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  for (int b = 0; b < 256; ++b) {
    wchar_t w = static_cast<wchar_t>(Cp437ToUnicode(static_cast<std::uint8_t>(b)));
    EXPECT_EQ(wcwidth(w), 1) << "byte 0x" << std::hex << b;
  }
  std::setlocale(LC_CTYPE, "C");
}

// The UTF-8 form of `u`, written out here from the encoding's definition.
std::string Utf8Of(char32_t u) {
  if (u < 0x80) return std::string(1, static_cast<char>(u));
  if (u < 0x800) return {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
  return {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
          static_cast<char>(0x80 | (u & 0x3F))};
}

TEST(Cp437, TheUtf8TableSpellsEachGlyph) {
  const std::array<GlyphUtf8, 256>& table = GlyphUtf8Table();
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const std::string want = Utf8Of(Cp437ToUnicode(byte));
    EXPECT_EQ(std::string(table[byte].bytes, table[byte].length), want)
        << "byte 0x" << std::hex << b;
    std::string appended = "x";
    AppendGlyphUtf8(appended, byte);
    EXPECT_EQ(appended, "x" + want) << "byte 0x" << std::hex << b;
  }
}

// A run ends at the first byte whose glyph is not the byte itself, wherever it falls in the
// sixteen- and eight-byte blocks the scan takes, and at the end of the bytes.
TEST(Cp437, PlainAsciiRunsEndAtTheFirstOtherByte) {
  // Both ends of the plain range, so a scan one off at either end is seen.
  const std::string plain = " ~ ~abcd ~xyz{}| ~0123 ~ ~ABCD ~[]^_` ~78";
  ASSERT_EQ(plain.size(), 41u);  // two blocks of 16, one of 8, one byte
  for (std::size_t length = 0; length <= plain.size(); ++length) {
    EXPECT_EQ(PlainAsciiRun(std::string_view(plain).substr(0, length)), length) << length;
  }
  // Short runs take the word test, longer ones the blocks, the last of them overlapping.
  for (const std::size_t length : {5u, 9u, 15u, 16u, 23u, 41u}) {
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      const bool itself = Cp437ToUnicode(byte) == static_cast<char32_t>(b);
      for (std::size_t at = 0; at < length; ++at) {
        std::string bytes = plain.substr(0, length);
        bytes[at] = static_cast<char>(b);
        EXPECT_EQ(PlainAsciiRun(bytes), itself ? length : at)
            << "byte 0x" << std::hex << b << " at " << std::dec << at << " of " << length;
      }
    }
  }
  // A byte past the range given is not looked at.
  EXPECT_EQ(PlainAsciiRun(std::string_view("abcdefghijklmnopq\x80", 17)), 17u);
}

}  // namespace
}  // namespace kova::platform

namespace kova {
namespace {

TEST(Cp437FromUtf8, TypedTextBecomesTheCodePagesBytes) {
  const struct {
    std::string utf8;
    std::optional<std::string> bytes;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xC3\x89t\xC3\xA9", "caf\x82 \x90t\x82"},
      {"\xE2\x95\x90\xE2\x96\x88", "\xCD\xDB"},  // box drawing, full block
      {"\xE2\x98\xBA", "\x01"},                  // the smiley picture
      {"\xE2\x82\xAC", std::nullopt},            // the euro: not in the code page
      {"\xC3", std::nullopt},                    // cut short
      {"\xC0\xAF", std::nullopt},                // an over-long slash
      {"\xED\xA0\x80", std::nullopt},            // a surrogate
      {"\x82", std::nullopt},                    // a code page byte, no UTF-8
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::Cp437FromUtf8(c.utf8), c.bytes) << c.utf8;
}

}  // namespace
}  // namespace kova
