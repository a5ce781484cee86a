#include "platform/terminal/colour_map.h"

#include <cstdlib>

namespace kova::platform {

namespace {

// PC colour number (black, blue, green, cyan, red, magenta, brown, grey) to ANSI number.
constexpr int AnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The VGA text-mode palette, 0xRRGGBB, in PC order.
constexpr unsigned VgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The channel levels of the 256-colour cube (entries 16-231). Its points are a product
// of levels, so the nearest point is the nearest level in each channel.
constexpr int CubeLevels[6] = {0, 95, 135, 175, 215, 255};

int NearestLevel(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(CubeLevels[i] - v) < std::abs(CubeLevels[best] - v)) best = i;
  }
  return best;
}

int CubeEntry(unsigned rgb) {
  return 16 + 36 * NearestLevel((rgb >> 16) & 0xFF) + 6 * NearestLevel((rgb >> 8) & 0xFF) +
         NearestLevel(rgb & 0xFF);
}

// Direct-colour entries send a value below 8, 16 or 256 (as the entry goes) as a palette
// number; 1 in green is no visible change and keeps black and blue out of that range.
int DirectColour(unsigned rgb) { return static_cast<int>(rgb < 0x100 ? rgb | 0x100 : rgb); }

}  // namespace

TerminalColours MapAttribute(std::uint8_t attr, ColourDepth depth, bool ice) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & (ice ? 0x0F : 0x07);
  TerminalColours out;
  out.blink = !ice && (attr & 0x80) != 0;
  switch (depth) {
    case ColourDepth::Direct:
      out.foreground = DirectColour(VgaPalette[fg]);
      out.background = DirectColour(VgaPalette[bg]);
      break;
    case ColourDepth::TwoFiftySix:
      out.foreground = CubeEntry(VgaPalette[fg]);
      out.background = CubeEntry(VgaPalette[bg]);
      break;
    case ColourDepth::Sixteen:
      out.foreground = AnsiOfPc[fg & 7] + (fg & 8);
      out.background = AnsiOfPc[bg & 7] + (bg & 8);
      break;
    case ColourDepth::Eight: {
      // Eight colours have no bright background: an ice one shows dark.
      const int dark = bg & 7;
      out.foreground = AnsiOfPc[fg & 7];
      out.background = AnsiOfPc[dark];
      out.bold = (fg & 8) != 0;
      // A bright colour on its own dark one is only bold, which many terminals draw in
      // the same colour. Dark grey on black is dim light grey; the others are white, or
      // black on light grey, where bold brightens them.
      if ((fg & 7) == dark && fg != dark) {
        if (dark == 0) {
          out.foreground = 7;
          out.bold = false;
          out.dim = true;
        } else {
          out.foreground = dark == 7 ? 0 : 7;
        }
      }
      break;
    }
    case ColourDepth::None:
      // As a monochrome adapter shows it: high intensity, underline for its underline
      // attribute (blue on black), and inverse for the bars.
      out.bold = (fg & 8) != 0;
      out.underline = (fg & 7) == 1 && bg == 0;
      out.reverse = bg != 0;
      break;
  }
  return out;
}

ColourDepth DepthForColours(int colours) {
  if (colours > 256) return ColourDepth::Direct;
  if (colours >= 256) return ColourDepth::TwoFiftySix;
  if (colours >= 16) return ColourDepth::Sixteen;
  if (colours >= 8) return ColourDepth::Eight;
  return ColourDepth::None;
}

}  // namespace kova::platform
