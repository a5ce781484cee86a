#include "platform/terminal/terminal_glyphs.h"

namespace kova::platform {

namespace {

// Arms of a box-drawing character.
constexpr std::uint8_t Up = 1, Down = 2, Left = 4, Right = 8;

// Bytes 0xB3-0xDA, single and double lines alike.
// clang-format off
constexpr std::uint8_t BoxArms[0xDA - 0xB3 + 1] = {
    Up | Down,                  // B3 │
    Up | Down | Left,           // B4 ┤
    Up | Down | Left,           // B5 ╡
    Up | Down | Left,           // B6 ╢
    Down | Left,                // B7 ╖
    Down | Left,                // B8 ╕
    Up | Down | Left,           // B9 ╣
    Up | Down,                  // BA ║
    Down | Left,                // BB ╗
    Up | Left,                  // BC ╝
    Up | Left,                  // BD ╜
    Up | Left,                  // BE ╛
    Down | Left,                // BF ┐
    Up | Right,                 // C0 └
    Up | Left | Right,          // C1 ┴
    Down | Left | Right,        // C2 ┬
    Up | Down | Right,          // C3 ├
    Left | Right,               // C4 ─
    Up | Down | Left | Right,   // C5 ┼
    Up | Down | Right,          // C6 ╞
    Up | Down | Right,          // C7 ╟
    Up | Right,                 // C8 ╚
    Down | Right,               // C9 ╔
    Up | Left | Right,          // CA ╩
    Down | Left | Right,        // CB ╦
    Up | Down | Right,          // CC ╠
    Left | Right,               // CD ═
    Up | Down | Left | Right,   // CE ╬
    Up | Left | Right,          // CF ╧
    Up | Left | Right,          // D0 ╨
    Down | Left | Right,        // D1 ╤
    Down | Left | Right,        // D2 ╥
    Up | Right,                 // D3 ╙
    Up | Right,                 // D4 ╘
    Down | Right,               // D5 ╒
    Down | Right,               // D6 ╓
    Up | Down | Left | Right,   // D7 ╫
    Up | Down | Left | Right,   // D8 ╪
    Up | Left,                  // D9 ┘
    Down | Right,               // DA ┌
};
// clang-format on

char LetterForArms(std::uint8_t arms) {
  switch (arms) {
    case Up | Down: return 'x';
    case Left | Right: return 'q';
    case Down | Right: return 'l';
    case Down | Left: return 'k';
    case Up | Right: return 'm';
    case Up | Left: return 'j';
    case Up | Down | Right: return 't';
    case Up | Down | Left: return 'u';
    case Up | Left | Right: return 'v';
    case Down | Left | Right: return 'w';
    default: return 'n';
  }
}

// Stand-ins for the pictures of bytes 0x00-0x1F, one a byte.
// clang-format off
constexpr char Pictures[0x20 + 1] =
    " "   // 00 blank
    "oO"  // 01 02 faces
    "****"  // 03-06 heart, diamond, club, spade
    "*#o#"  // 07 bullet, 08 inverse bullet, 09 circle, 0A inverse circle
    "o+"  // 0B male, 0C female
    "dd"  // 0D 0E notes
    "*"   // 0F sun
    "><"  // 10 11 pointers
    "|!"  // 12 up-down arrow, 13 double exclamation
    "PS"  // 14 pilcrow, 15 section
    "-|"  // 16 bar, 17 up-down arrow with base
    "^v><"  // 18-1B arrows
    "L-"  // 1C right angle, 1D left-right arrow
    "^v"; // 1E 1F triangles

// Stand-ins for bytes 0x80-0xFF, sixteen a row. The line drawing and shades among them
// (0xB0-0xDB) go through the line-drawing letters; the half blocks after them are '#'.
constexpr char HighHalf[0x80 + 1] =
    "CueaaaaceeeiiiAA"  // 80 Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    "EaAooouuyOUcLYPf"  // 90 É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    "aiounNao?--%%!<>"  // A0 á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    "################"  // B0 shades, lines
    "################"  // C0 lines
    "################"  // D0 lines, full and half blocks
    "aBGpEoutOOOd8oen"  // E0 α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    "=+><||/~o..vn2# "; // F0 ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ nbsp
// clang-format on
static_assert(sizeof HighHalf == 0x80 + 1 && sizeof Pictures == 0x20 + 1);

}  // namespace

char LineDrawingLetter(std::uint8_t b) {
  if (b >= 0xB0 && b <= 0xB2) return 'a';
  if (b == 0xDB) return '0';
  if (b >= 0xB3 && b <= 0xDA) return LetterForArms(BoxArms[b - 0xB3]);
  return 0;
}

char LineDrawingAscii(char letter) {
  switch (letter) {
    case 'q': return '-';
    case 'x': return '|';
    case 'a':
    case '0': return '#';
    default: return '+';
  }
}

char AsciiFallback(std::uint8_t b) {
  if (b >= 0x20 && b < 0x7F) return static_cast<char>(b);
  if (b < 0x20) return Pictures[b];
  if (b == 0x7F) return '^';  // the house
  if (const char letter = LineDrawingLetter(b)) return LineDrawingAscii(letter);
  return HighHalf[b - 0x80];
}

}  // namespace kova::platform
