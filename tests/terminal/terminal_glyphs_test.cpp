#include <gtest/gtest.h>

#include "platform/terminal/terminal_glyphs.h"

namespace kova::platform {
namespace {

TEST(TerminalGlyphs, LineDrawingFallback) {
  // clang-format off
  const struct {
    std::uint8_t byte;
    char letter;
  } cases[] = {
      {0xB3, 'x'}, {0xBA, 'x'}, {0xC4, 'q'}, {0xCD, 'q'}, {0xDA, 'l'}, {0xC9, 'l'},
      {0xD5, 'l'}, {0xBF, 'k'}, {0xBB, 'k'}, {0xC0, 'm'}, {0xD3, 'm'}, {0xD9, 'j'},
      {0xBC, 'j'}, {0xC3, 't'}, {0xC7, 't'}, {0xB4, 'u'}, {0xB9, 'u'}, {0xC1, 'v'},
      {0xD0, 'v'}, {0xC2, 'w'}, {0xD1, 'w'}, {0xC5, 'n'}, {0xCE, 'n'}, {0xD8, 'n'},
      {0xB0, 'a'}, {0xB2, 'a'}, {0xDB, '0'},
      // Neighbours that are not lines.
      {0xAF, 0},   {0xDC, 0},   {0xDF, 0},   {0x41, 0},   {0x00, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(LineDrawingLetter(c.byte), c.letter) << "byte 0x" << std::hex << int(c.byte);
  }
  EXPECT_EQ(LineDrawingAscii('q'), '-');
  EXPECT_EQ(LineDrawingAscii('x'), '|');
  EXPECT_EQ(LineDrawingAscii('l'), '+');
}

TEST(TerminalGlyphs, AsciiFallbackNeverSendsAControlByte) {
  EXPECT_EQ(AsciiFallback('A'), 'A');
  EXPECT_EQ(AsciiFallback(0x00), ' ');
  EXPECT_EQ(AsciiFallback(0xFF), ' ');
  EXPECT_EQ(AsciiFallback(0x82), '?');
  for (int b = 0; b < 256; ++b) {
    char c = AsciiFallback(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte 0x" << std::hex << b;
  }
}

}  // namespace
}  // namespace kova::platform
