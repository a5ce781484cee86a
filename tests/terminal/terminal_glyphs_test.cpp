/*
 * Checks how bytes of the PC code page are shown on a terminal that cannot draw them directly.
 * LineDrawingLetter turns a byte into a letter of the terminal's line drawing set,
 * LineDrawingAscii turns such a letter into plain ASCII, and AsciiFallback goes from byte to ASCII
 * in one step. One test sweeps the whole byte range for general rules, and the other two pin
 * chosen values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "platform/terminal/terminal_glyphs.h"

namespace kova::platform {
namespace {

// Single and double lines share a letter, since the set has one weight of line: 0xB3 and 0xBA both
// give 'x'. A letter of 0 means the byte has no line drawing form.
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
    // The cast to int makes the message show a number; a std::uint8_t would be streamed as a
    // character.
    EXPECT_EQ(LineDrawingLetter(c.byte), c.letter) << "byte 0x" << std::hex << int(c.byte);
  }
  // This takes the letter, not the byte: 0xC4 gives 'q' above, and 'q' gives '-' here.
  EXPECT_EQ(LineDrawingAscii('q'), '-');
  EXPECT_EQ(LineDrawingAscii('x'), '|');
  EXPECT_EQ(LineDrawingAscii('l'), '+');
}

TEST(TerminalGlyphs, EveryByteHasAReadableStandIn) {
  // Only bytes that are question marks themselves may read as one.
  const std::uint8_t questionMarks[] = {'?', 0xA8};
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 0; b < 256; ++b) {
    const char c = AsciiFallback(static_cast<std::uint8_t>(b));
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b);
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "not printable ASCII: " << int(c);
    const bool mayBeQuestionMark =
        std::find(std::begin(questionMarks), std::end(questionMarks), b) != std::end(questionMarks);
    // Comparing the two truth values checks both directions: 0xA8 must read as '?', and 0x41 must
    // not.
    EXPECT_EQ(c == '?', mayBeQuestionMark);
    // A blank only for the blanks.
    EXPECT_EQ(c == ' ', b == 0x00 || b == 0x20 || b == 0xFF);
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(c, static_cast<char>(b));
    }
  }
}

TEST(TerminalGlyphs, StandInsReadAsTheGlyph) {
  // clang-format off
  const struct {
    std::uint8_t byte;
    char standIn;
  } cases[] = {
      // Arrows and pointers.
      {0x18, '^'}, {0x19, 'v'}, {0x1A, '>'}, {0x1B, '<'}, {0x1E, '^'}, {0x1F, 'v'},
      {0x10, '>'}, {0x11, '<'}, {0xAE, '<'}, {0xAF, '>'},
      // Blocks and half blocks; shades and lines where there is no line drawing.
      {0xDB, '#'}, {0xDC, '#'}, {0xDD, '#'}, {0xDE, '#'}, {0xDF, '#'}, {0xFE, '#'},
      {0xB0, '#'}, {0xB1, '#'}, {0xB2, '#'}, {0xC4, '-'}, {0xCD, '-'}, {0xB3, '|'},
      {0xBA, '|'}, {0xDA, '+'}, {0xC5, '+'}, {0xBC, '+'},
      // Bullets.
      {0x07, '*'}, {0x09, 'o'}, {0xF9, '.'}, {0xFA, '.'},
      // Accented letters as their base letter.
      {0x80, 'C'}, {0x81, 'u'}, {0x82, 'e'}, {0x83, 'a'}, {0x84, 'a'}, {0x85, 'a'},
      {0x86, 'a'}, {0x87, 'c'}, {0x88, 'e'}, {0x89, 'e'}, {0x8A, 'e'}, {0x8B, 'i'},
      {0x8C, 'i'}, {0x8D, 'i'}, {0x8E, 'A'}, {0x8F, 'A'}, {0x90, 'E'}, {0x93, 'o'},
      {0x94, 'o'}, {0x95, 'o'}, {0x96, 'u'}, {0x97, 'u'}, {0x98, 'y'}, {0x99, 'O'},
      {0x9A, 'U'}, {0xA0, 'a'}, {0xA1, 'i'}, {0xA2, 'o'}, {0xA3, 'u'}, {0xA4, 'n'},
      {0xA5, 'N'},
      // Signs, Greek and mathematics.
      {0x9C, 'L'}, {0x9D, 'Y'}, {0xAD, '!'}, {0xE1, 'B'}, {0xE6, 'u'}, {0xEC, '8'},
      {0xF0, '='}, {0xF1, '+'}, {0xF2, '>'}, {0xF3, '<'}, {0xF6, '/'}, {0xF7, '~'},
      {0xF8, 'o'}, {0xFD, '2'},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(AsciiFallback(c.byte), c.standIn) << "byte 0x" << std::hex << int(c.byte);
  }
}

}  // namespace
}  // namespace kova::platform
