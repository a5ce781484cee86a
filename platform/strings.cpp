#include "platform/strings.h"

#include <array>

namespace kova::platform {

std::string_view NthWord(std::size_t n, std::string_view text, std::string_view separators) {
  auto isSeparator = [&](char c) { return separators.find(c) != std::string_view::npos; };
  std::size_t pos = 0;
  for (std::size_t word = 1; pos < text.size(); ++word) {
    while (pos < text.size() && isSeparator(text[pos])) ++pos;
    if (pos == text.size()) break;
    std::size_t start = pos;
    while (pos < text.size() && !isSeparator(text[pos])) ++pos;
    if (word == n) return text.substr(start, pos - start);
  }
  return {};
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && Byte(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && Byte(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

std::size_t ParseNumber(std::string_view word, std::int32_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';

  if (i < word.size() && word[i] == '$') {
    ++i;
    std::size_t first = i;
    std::uint32_t magnitude = 0;
    for (; i < word.size(); ++i) {
      int d = HexDigit(word[i]);
      if (d < 0 || i - first == 8) return i + 1;  // not a digit, or a ninth digit
      magnitude = magnitude << 4 | static_cast<std::uint32_t>(d);
    }
    if (i == first) return i + 1;
    // Eight hex digits fill the 32 bits; the value is their two's-complement reading.
    std::uint32_t bits = negative ? 0u - magnitude : magnitude;
    value = static_cast<std::int32_t>(bits);
    return 0;
  }

  std::size_t first = i;
  // The magnitude may reach 2^31 for a negative number.
  const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
  std::uint64_t magnitude = 0;
  for (; i < word.size(); ++i) {
    char c = word[i];
    if (c < '0' || c > '9') return i + 1;
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    if (magnitude > limit) return i + 1;  // the first digit that no longer fits
  }
  if (i == first) return i + 1;
  value = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                             : static_cast<std::int64_t>(magnitude));
  return 0;
}

std::uint8_t UpperCase(std::uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<std::uint8_t>(ch - 'a' + 'A');
  // Code page 437 letters 0x80-0xA7: their capitals, or the plain capital where the
  // code page has no accented one.
  static constexpr std::array<std::uint8_t, 0x28> Capitals = {
      0x80, 0x9A, 0x90, 'A',  0x8E, 'A',  0x8F, 0x80,  // 80-87: Ç ü é â ä à å ç
      'E',  'E',  'E',  'I',  'I',  'I',  0x8E, 0x8F,  // 88-8F: ê ë è ï î ì Ä Å
      0x90, 0x92, 0x92, 'O',  0x99, 'O',  'U',  'U',   // 90-97: É æ Æ ô ö ò û ù
      'Y',  0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,  // 98-9F: ÿ Ö Ü ¢ £ ¥ ₧ ƒ
      'A',  'I',  'O',  'U',  0xA5, 0xA5, 'A',  'O',   // A0-A7: á í ó ú ñ Ñ ª º
  };
  if (ch >= 0x80 && ch <= 0xA7) return Capitals[ch - 0x80];
  return ch;
}

std::uint8_t FoldCase(std::uint8_t ch) {
  if (ch >= 'A' && ch <= 'Z') return static_cast<std::uint8_t>(ch - 'A' + 'a');
  switch (ch) {
    case 0x80: return 0x87;  // Ç
    case 0x9A: return 0x81;  // Ü
    case 0x90: return 0x82;  // É
    case 0x8E: return 0x84;  // Ä
    case 0x8F: return 0x86;  // Å
    case 0x92: return 0x91;  // Æ
    case 0x99: return 0x94;  // Ö
    case 0xA5: return 0xA4;  // Ñ
    default: return ch;
  }
}

}  // namespace kova::platform
