#include <gtest/gtest.h>

#include "platform/terminal/colour_map.h"

namespace kova::platform {
namespace {

struct ColourCase {
  std::uint8_t attr;
  ColourDepth depth;
  TerminalColours expected;
};

const char* DepthName(ColourDepth d) {
  switch (d) {
    case ColourDepth::None: return "none";
    case ColourDepth::Eight: return "8";
    case ColourDepth::Sixteen: return "16";
    case ColourDepth::TwoFiftySix: return "256";
    case ColourDepth::Direct: return "direct";
  }
  return "?";
}

using D = ColourDepth;
// {foreground, background, bold, reverse, blink, dim, underline}
// clang-format off
const ColourCase ColourCases[] = {
    // 256 colours: the cube entries nearest the VGA palette.
    {0x07, D::TwoFiftySix, {145, 16, false, false, false}},   // light grey on black
    {0x1F, D::TwoFiftySix, {231, 19, false, false, false}},   // white on blue
    {0x06, D::TwoFiftySix, {130, 16, false, false, false}},   // brown
    {0x08, D::TwoFiftySix, {59, 16, false, false, false}},    // dark grey #555555
    {0x0E, D::TwoFiftySix, {227, 16, false, false, false}},   // yellow #FFFF55
    {0x0C, D::TwoFiftySix, {203, 16, false, false, false}},   // light red #FF5555
    {0x42, D::TwoFiftySix, {34, 124, false, false, false}},   // green on red
    {0x70, D::TwoFiftySix, {16, 145, false, false, false}},   // black on grey
    {0xF0, D::TwoFiftySix, {16, 145, false, false, true}},    // the top bit is blink
    // 16 colours: ANSI order, bright foreground in the bright set.
    {0x07, D::Sixteen, {7, 0, false, false, false}},
    {0x1F, D::Sixteen, {15, 4, false, false, false}},
    {0x31, D::Sixteen, {4, 6, false, false, false}},          // blue on cyan
    {0x46, D::Sixteen, {3, 1, false, false, false}},          // brown on red
    {0x0C, D::Sixteen, {9, 0, false, false, false}},
    {0x09, D::Sixteen, {12, 0, false, false, false}},
    {0x65, D::Sixteen, {5, 3, false, false, false}},          // magenta on brown
    {0x8E, D::Sixteen, {11, 0, false, false, true}},
    // 8 colours: bright is bold, unless that leaves the colour of the background.
    {0x07, D::Eight, {7, 0, false, false, false}},
    {0x0F, D::Eight, {7, 0, true, false, false}},
    {0x1E, D::Eight, {3, 4, true, false, false}},
    {0x08, D::Eight, {7, 0, false, false, false, true}},      // dark grey: dim light grey
    {0x88, D::Eight, {7, 0, false, false, true, true}},
    {0x18, D::Eight, {0, 4, true, false, false}},             // dark grey on blue
    {0x78, D::Eight, {0, 7, true, false, false}},             // dark grey on light grey
    {0x7F, D::Eight, {0, 7, true, false, false}},             // white on light grey
    {0x19, D::Eight, {7, 4, true, false, false}},             // light blue on blue
    {0x6E, D::Eight, {7, 3, true, false, false}},             // yellow on brown
    {0x11, D::Eight, {4, 4, false, false, false}},            // blue on blue is meant so
    {0x34, D::Eight, {1, 6, false, false, false}},
    {0x9C, D::Eight, {1, 4, true, false, true}},
    // No colour, as a monochrome display shows it: bold for bright, underline for blue on
    // black, reverse video for a bar on any background but black.
    {0x07, D::None, {7, 0, false, false, false}},
    {0x70, D::None, {7, 0, false, true, false}},
    {0x1F, D::None, {7, 0, true, true, false}},
    {0x0F, D::None, {7, 0, true, false, false}},
    {0x80, D::None, {7, 0, false, false, true}},
    {0x01, D::None, {7, 0, false, false, false, false, true}},
    {0x09, D::None, {7, 0, true, false, false, false, true}},
    {0x71, D::None, {7, 0, false, true, false}},
    {0x08, D::None, {7, 0, true, false, false}},
};
// clang-format on

TEST(ColourMap, AttributesAtEveryDepth) {
  for (const ColourCase& c : ColourCases) {
    TerminalColours got = MapAttribute(c.attr, c.depth);
    SCOPED_TRACE(testing::Message() << "attr 0x" << std::hex << int(c.attr) << std::dec
                                    << " at depth " << DepthName(c.depth));
    if (c.depth != D::None) {
      EXPECT_EQ(got.foreground, c.expected.foreground);
      EXPECT_EQ(got.background, c.expected.background);
    }
    EXPECT_EQ(got.bold, c.expected.bold);
    EXPECT_EQ(got.reverse, c.expected.reverse);
    EXPECT_EQ(got.blink, c.expected.blink);
    EXPECT_EQ(got.dim, c.expected.dim);
    EXPECT_EQ(got.underline, c.expected.underline);
  }
}

TEST(ColourMap, DirectColourIsTheVgaPalette) {
  // Black and blue carry 1 in green: below 256 a direct entry may take them for palette
  // numbers.
  const unsigned vga[16] = {
      0x000100, 0x0001AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
  };
  for (int fg = 0; fg < 16; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      const auto attr = static_cast<std::uint8_t>(bg << 4 | fg);
      const TerminalColours tc = MapAttribute(attr, D::Direct);
      SCOPED_TRACE(testing::Message() << "attr 0x" << std::hex << int(attr));
      EXPECT_EQ(tc.foreground, static_cast<int>(vga[fg]));
      EXPECT_EQ(tc.background, static_cast<int>(vga[bg]));
      EXPECT_FALSE(tc.bold || tc.reverse || tc.blink || tc.dim || tc.underline);
    }
  }
  EXPECT_TRUE(MapAttribute(0x9F, D::Direct).blink);
}

TEST(ColourMap, EveryForegroundStaysApartFromItsBackground) {
  // Whether or not bold brightens, a colour drawn on another one differs from it: the
  // colour numbers differ, and dim is only ever a light grey on a dark background.
  for (D depth : {D::Eight, D::Sixteen, D::TwoFiftySix, D::Direct}) {
    for (int attr = 0; attr < 256; ++attr) {
      const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
      const TerminalColours tc = MapAttribute(static_cast<std::uint8_t>(attr), depth);
      SCOPED_TRACE(testing::Message() << "attr 0x" << std::hex << attr << std::dec << " at depth "
                                      << DepthName(depth));
      if (fg == bg) {
        EXPECT_EQ(tc.foreground, tc.background) << "same colour on itself";
        continue;
      }
      EXPECT_NE(tc.foreground, tc.background);
      if (tc.dim) {
        EXPECT_EQ(tc.foreground, 7);
        EXPECT_NE(tc.background, 7);
      }
      EXPECT_FALSE(tc.underline) << "underline is the monochrome look";
    }
  }
}

TEST(ColourMap, BlackIsAlwaysDrawnAsBlack) {
  // Colour 0 on a 256-colour terminal is the user's theme; 16 is the cube's true black.
  for (int attr = 0; attr < 256; ++attr) {
    TerminalColours tc = MapAttribute(static_cast<std::uint8_t>(attr), D::TwoFiftySix);
    EXPECT_GE(tc.foreground, 16);
    EXPECT_LE(tc.foreground, 231);
    EXPECT_GE(tc.background, 16);
    EXPECT_LE(tc.background, 231);
  }
}

TEST(ColourMap, TheSixteenPcColoursStayDistinct) {
  for (D depth : {D::Sixteen, D::TwoFiftySix, D::Direct}) {
    for (int a = 0; a < 16; ++a) {
      for (int b = a + 1; b < 16; ++b) {
        EXPECT_NE(MapAttribute(static_cast<std::uint8_t>(a), depth).foreground,
                  MapAttribute(static_cast<std::uint8_t>(b), depth).foreground)
            << DepthName(depth) << ": colours " << a << " and " << b;
      }
    }
  }
}

TEST(ColourMap, DepthFromColourCount) {
  const struct {
    int colours;
    ColourDepth depth;
  } cases[] = {{-1, D::None},    {0, D::None},       {2, D::None},         {8, D::Eight},
               {15, D::Eight},   {16, D::Sixteen},   {88, D::Sixteen},     {256, D::TwoFiftySix},
               {257, D::Direct}, {32767, D::Direct}, {16777216, D::Direct}};
  for (const auto& c : cases) {
    EXPECT_EQ(DepthForColours(c.colours), c.depth) << c.colours << " colours";
  }
}

}  // namespace
}  // namespace kova::platform

namespace kova::platform {
namespace {

// With ice, bit 7 is the background's bright bit where the depth has bright backgrounds,
// and never blink.
TEST(ColourMap, IceMakesBitSevenABrightBackground) {
  const struct {
    D depth;
    int background;  // of 0x9F: bright blue behind bright white
  } cases[] = {
      {D::Direct, 0x5555FF},
      {D::TwoFiftySix, 63},  // the cube's nearest to #5555FF
      {D::Sixteen, 12},      // ANSI bright blue
      {D::Eight, 4},         // no bright backgrounds: blue
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(DepthName(c.depth));
    const TerminalColours ice = MapAttribute(0x9F, c.depth, true);
    EXPECT_EQ(ice.background, c.background);
    EXPECT_FALSE(ice.blink);
    const TerminalColours plain = MapAttribute(0x9F, c.depth);
    EXPECT_TRUE(plain.blink);
    EXPECT_EQ(plain.background, MapAttribute(0x1F, c.depth).background) << "blink keeps blue";
    // Below bit 7 ice changes nothing.
    const TerminalColours low = MapAttribute(0x1F, c.depth, true);
    EXPECT_EQ(low.background, plain.background);
    EXPECT_EQ(low.foreground, plain.foreground);
  }
}

}  // namespace
}  // namespace kova::platform
