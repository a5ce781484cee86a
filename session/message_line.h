// The message line: the one row through which the program speaks to the user.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace kova::session {

// The text of the next paint, markup included; at most 255 characters.
extern platform::Text MessageLine;
// The row of the next paint; a paint above the bottom row moves it to the bottom row.
extern std::uint16_t MessageRow;

constexpr std::uint8_t PlainAttr = 0x1F;      // white on blue
constexpr std::uint8_t HighlightAttr = 0x1E;  // yellow on blue
constexpr std::uint8_t MarkedAttr = 0x10;     // black on blue

// Stores `text` into MessageLine, cut to 255 characters.
void SetMessageLine(std::string_view text);
// MessageLine and MessageRow as the process starts them.
void ResetMessageLine();
// The screen's height changed: the next paint is on the new bottom row.
void MessageLineToBottom();

// Paints MessageLine on MessageRow as a blue bar across the 80 columns: "^" highlights
// up to the next blank, "~" highlights one character, a byte above 128 (but the shade
// blocks 176-178) shows the next character in black on blue. On the bottom row the heap's
// free total in KiB ends in column 80.
void PaintMessageLine();
// The same paint, writing only the figure and the columns a narrower figure uncovers, for a
// caller that repaints while only the free total changes. Nothing else may have written the
// bottom row since the last paint; when that paint was of another text or on another row,
// this one paints the whole line.
void PaintMessageFigure();

}  // namespace kova::session
