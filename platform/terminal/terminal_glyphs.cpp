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
  if (b == 0x00 || b == 0xFF) return ' ';
  return '?';
}

}  // namespace kova::platform
