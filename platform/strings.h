// The kit's string routines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace kova::platform {

inline constexpr std::string_view CommaSemicolonSet = ",;";
inline constexpr std::string_view SemicolonSet = ";";

// Word n (from 1) of `text`: the n-th longest run of characters not in `separators`.
// Empty when there are fewer words.
std::string_view NthWord(std::size_t n, std::string_view text, std::string_view separators);

// `text` without the characters 0 to 32 at both ends.
std::string_view TrimBlanks(std::string_view text);

// Reads `word` as a signed integer: optional "+" or "-", then decimal digits, or "$" and
// one to eight hex digits. On success `value` is set and the result is 0. On failure the
// result is the 1-based position of the first character that cannot be read as part of
// the number (one past the end when the word ends too soon) and `value` is untouched.
std::size_t ParseNumber(std::string_view word, std::int32_t& value);

// The character upper-cased as the PC keyboard routines do it (code page 437).
std::uint8_t UpperCase(std::uint8_t ch);

// The one form a search that ignores case compares: the small letter, for the ASCII letters
// and the code page 437 letters whose both cases the code page holds (ç/Ç 87/80, ü/Ü 81/9A,
// é/É 82/90, ä/Ä 84/8E, å/Å 86/8F, æ/Æ 91/92, ö/Ö 94/99, ñ/Ñ A4/A5). Every other byte is
// itself: an accent is part of the letter, so "e" does not find "é", nor "a" find "á".
std::uint8_t FoldCase(std::uint8_t ch);

}  // namespace kova::platform
