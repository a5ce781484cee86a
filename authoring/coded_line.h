// A stored article line split as the viewer's page shows it: runs of visible text, each in
// its attribute, and the "@X" codes between them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kova::authoring {

struct CodedPiece {
  enum class Kind : std::uint8_t { Text, Code };
  Kind kind;
  // Text: the visible characters. Code: the "@X" and the digits taken after it.
  std::string_view text;
  // Text: the attribute it is shown in. Code: the attribute it sets.
  std::uint8_t attr;
  // Codes only: false when the digits are not a number, so the text after is black on black.
  bool wellFormed;
};

// The pieces of `line` in order, starting in `attr`. A code is "@X" and the two characters
// after it, whatever they are, or what the line still has.
std::vector<CodedPiece> SplitCodedLine(std::string_view line, std::uint8_t attr);

}  // namespace kova::authoring
