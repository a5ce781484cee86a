// Checks on what the program writes for a terminal or a pipe: UTF-8 text whose only
// control bytes are line ends and the colour sequences the text export writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kova::fuzz {

// The code points of `bytes`; aborts when it is not UTF-8 in its shortest forms, or
// holds a surrogate or a code point past U+10FFFF.
std::u32string DecodeUtf8(std::string_view bytes, const char* what);

// A C0 or C1 control character, or DEL.
bool IsControl(char32_t u);

// Aborts when `text` is not UTF-8, or holds a control character other than LF.
void RequirePlainText(std::string_view text, const char* what);

// The colours a glyph of an exported line is drawn in: 256-colour numbers, -1 for the
// terminal's own.
struct Look {
  int foreground = -1;
  int background = -1;
  bool blink = false;
  bool operator==(const Look&) const = default;
};

// The look of a PC attribute in the 256 colours the export writes.
Look LookOfAttribute(std::uint8_t attr);

struct DrawnGlyph {
  char32_t glyph;
  Look look;
};

// The lines of coloured export output, each glyph with the look the sequences before it in
// its line set. Aborts unless every escape is an SGR of the export's ("0", "5", "38;5;N",
// "48;5;N"), every glyph has both colours set within its own line, a line that set any
// ends with a reset, and the output ends with a line end (or is empty).
std::vector<std::vector<DrawnGlyph>> ParseAnsiLines(std::string_view out);

// The same output with its sequences taken out, as plain text; the parse must pass first.
std::string WithoutSgr(std::string_view out);

}  // namespace kova::fuzz
