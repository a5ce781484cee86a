// Texts of the text-mode kit: byte strings in code page 437, at most 255 characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kova::platform {

using Text = std::string;

constexpr std::size_t MaxTextLength = 255;

// The first `bound` characters of `text`: how a text is stored into a bounded field.
inline Text CutText(std::string_view text, std::size_t bound = MaxTextLength) {
  return Text(text.substr(0, bound));
}

inline unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

}  // namespace kova::platform
