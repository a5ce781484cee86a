// PC text attributes in terms of a terminal's colours.
#pragma once

#include <cstdint>

namespace kova::platform {

// Direct: the terminal's setaf and setab take a colour as 0xRRGGBB.
enum class ColourDepth : std::uint8_t { None, Eight, Sixteen, TwoFiftySix, Direct };

// How one attribute is drawn: terminal colour numbers (as setaf/setab take them) and the
// video attributes that stand in where colours are missing.
struct TerminalColours {
  int foreground = 7;
  int background = 0;
  bool bold = false;
  bool reverse = false;
  bool blink = false;
  bool dim = false;  // a terminal without it shows the colour as it is
  bool underline = false;
};

// Foreground is the low four bits, background bits 4-6, blink bit 7. PC colour order
// (black, blue, green, cyan, red, magenta, brown, grey) is mapped to the terminal's.
// 256 colours: the fixed entries nearest the VGA palette; 16: ANSI, bright foreground
// in the bright set; 8: bright is bold, and a colour that would match its background
// (dark grey on black, bright cyan on cyan) takes another, since bold need not brighten;
// none: as a monochrome display shows it, bold for bright, underline for blue on black,
// reverse video for a non-black background. Direct: the VGA palette itself, except that
// black and blue, below 256 as 0xRRGGBB, take 1 in green: direct entries send a small
// value as a palette number. With `ice`, bit 7 is the background's bright bit instead of
// blink, as many art files expect: shown where the depth has bright backgrounds (16 colours
// and more), else dropped.
TerminalColours MapAttribute(std::uint8_t attr, ColourDepth depth, bool ice = false);

// The depth a terminal with `colours` colours (terminfo "colors") offers; more than 256
// are direct colour.
ColourDepth DepthForColours(int colours);

}  // namespace kova::platform
