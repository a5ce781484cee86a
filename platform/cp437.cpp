#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kova::platform {

namespace {

// clang-format off
// The glyphs of the PC's character generator, byte by byte.
constexpr std::array<char32_t, 256> Glyphs = {
    // 0x00: a blank; 0x01-0x1F: the pictures
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20-0x7E: ASCII
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80-0xAF: accented letters, currency, punctuation
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    // 0xB0-0xDF: shades, box drawing, blocks
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 0xE0-0xFF: Greek and mathematics; 0xFF the no-break space
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

// The printable ASCII bytes are their own glyphs: PlainAsciiRun's runs are copied as they
// stand on that account.
constexpr bool PlainAsciiIsItself() {
  for (std::size_t b = 0; b < Glyphs.size(); ++b)
    if (IsPlainAscii(static_cast<std::uint8_t>(b)) && Glyphs[b] != static_cast<char32_t>(b))
      return false;
  return true;
}
static_assert(PlainAsciiIsItself());

constexpr GlyphUtf8 EncodeUtf8(char32_t u) {
  if (u < 0x80) return {{static_cast<char>(u), 0, 0}, 1};
  if (u < 0x800)
    return {{static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F)), 0}, 2};
  return {{static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
           static_cast<char>(0x80 | (u & 0x3F))},
          3};
}

// Every glyph lies in the basic plane, so three bytes at the most.
constexpr bool InBasicPlane() {
  for (const char32_t u : Glyphs)
    if (u > 0xFFFF) return false;
  return true;
}
static_assert(InBasicPlane());

constexpr std::array<GlyphUtf8, 256> Utf8Glyphs = [] {
  std::array<GlyphUtf8, 256> table{};
  for (std::size_t b = 0; b < table.size(); ++b) table[b] = EncodeUtf8(Glyphs[b]);
  return table;
}();

// Characters typed in their other common form: Greek beta for the sharp s, Greek mu for
// the micro sign, the ohm sign for omega.
struct Alias {
  char32_t u;
  std::uint8_t b;
};
constexpr Alias Aliases[] = {{U'\u03B2', 0xE1}, {U'\u03BC', 0xE6}, {U'\u2126', 0xEA}};

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t b) { return Glyphs[b]; }

int UnicodeToCp437(char32_t u) {
  if (u < 0x80) return static_cast<int>(u);
  // Every glyph and alias by code point (the lowest byte first where two share one), so
  // that typed text is not a scan of the whole code page per character.
  static const std::vector<Alias> byCodePoint = [] {
    std::vector<Alias> table;
    for (std::size_t b = 1; b < Glyphs.size(); ++b)
      table.push_back({Glyphs[b], static_cast<std::uint8_t>(b)});
    for (const Alias& a : Aliases) table.push_back(a);
    std::stable_sort(table.begin(), table.end(),
                     [](const Alias& x, const Alias& y) { return x.u < y.u; });
    return table;
  }();
  const auto found = std::lower_bound(byCodePoint.begin(), byCodePoint.end(), u,
                                      [](const Alias& a, char32_t v) { return a.u < v; });
  return found != byCodePoint.end() && found->u == u ? found->b : -1;
}

void AppendGlyphUtf8(std::string& out, std::uint8_t b) {
  out.append(Utf8Glyphs[b].bytes, Utf8Glyphs[b].length);
}

const std::array<GlyphUtf8, 256>& GlyphUtf8Table() { return Utf8Glyphs; }

namespace {

#if defined(__SSE2__)
// A bit for each of the sixteen bytes at `at` that is plain: read as signed, a plain byte is
// above 0x1F and not 0x7F (those from 0x80 are negative).
unsigned PlainMask(const char* at) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i plain = _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)),
                                         _mm_cmpgt_epi8(v, _mm_set1_epi8(0x1F)));
  return static_cast<unsigned>(_mm_movemask_epi8(plain));
}
#endif

}  // namespace

std::size_t PlainAsciiRun(std::string_view bytes) {
  const std::size_t size = bytes.size();
  std::size_t at = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time, the last sixteen overlapping those before: bytes already found
  // plain are plain again, so the first other one is still the first.
  if (size >= 16) {
    for (;; at += 16) {
      if (at + 16 > size) at = size - 16;
      const unsigned mask = PlainMask(bytes.data() + at);
      if (mask != 0xFFFF) return at + static_cast<std::size_t>(__builtin_ctz(~mask));
      if (at + 16 == size) return size;
    }
  }
#endif
  // Eight bytes at a time while none has bit 7 set, none is below 0x20 and none is 0x7F
  // (the word tests below are exact for a word without bit 7); the rest one by one.
  constexpr std::uint64_t Ones = 0x0101010101010101, Highs = 0x8080808080808080;
  for (; at + 8 <= size; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    const std::uint64_t below = (word - Ones * 0x20) & ~word;
    const std::uint64_t del = word ^ (Ones * 0x7F);
    const std::uint64_t isDel = (del - Ones) & ~del;
    if (((word | below | isDel) & Highs) != 0) break;
  }
  while (at < size && IsPlainAscii(static_cast<std::uint8_t>(bytes[at]))) ++at;
  return at;
}

std::optional<std::string> Cp437FromUtf8(std::string_view utf8) {
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    // The sequence's length and the smallest code point it may spell.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4 || i + length > utf8.size())
      return std::nullopt;
    char32_t u = length == 1 ? lead : static_cast<char32_t>(lead & (0x7F >> length));
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      u = (u << 6) | static_cast<char32_t>(next & 0x3F);
    }
    if (u < Least[length] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return std::nullopt;
    const int b = UnicodeToCp437(u);
    if (b < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(b));
    i += length;
  }
  return bytes;
}

}  // namespace kova::platform
