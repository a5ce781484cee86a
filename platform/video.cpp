#include "platform/video.h"

#include <cstring>

namespace kova::platform {

std::uint8_t VideoMemory[ScreenImageBytes];

namespace {
int cursorRow = 1;
int cursorCol = 1;
CursorShape cursorShape = CursorShape::Normal;
bool colourDisplay = true;
std::uint8_t consoleAttr = 0x07;
std::uint64_t generation = 0;

constexpr int CellCount = ScreenColumns * TextRows;

// Index of the cell (row, col) counted on from row 1, column 1; rows run on, so column
// 81 of row 1 is column 1 of row 2.
long LinearCell(int row, int col) { return (long(row) - 1) * ScreenColumns + (long(col) - 1); }

void PutCell(long cell, std::uint8_t ch, std::uint8_t attr) {
  if (cell < 0 || cell >= CellCount) return;
  VideoMemory[cell * 2] = ch;
  VideoMemory[cell * 2 + 1] = attr;
}
}  // namespace

std::uint8_t CellChar(int row, int col) {
  int off = CellOffset(row, col);
  return off < 0 ? 0 : VideoMemory[off];
}

std::uint8_t CellAttr(int row, int col) {
  int off = CellOffset(row, col);
  return off < 0 ? 0 : VideoMemory[off + 1];
}

void WriteAt(std::string_view text, int row, int col, std::uint8_t attr) {
  long cell = LinearCell(row, col);
  for (char c : text) PutCell(cell++, static_cast<std::uint8_t>(c), attr);
  ++generation;
}

void PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr) {
  int off = CellOffset(row, col);
  if (off < 0) return;
  VideoMemory[off] = ch;
  VideoMemory[off + 1] = attr;
  ++generation;
}

void FillAt(std::uint16_t count, std::uint8_t ch, int row, int col, std::uint8_t attr) {
  long cell = LinearCell(row, col);
  for (std::uint16_t i = 0; i < count && cell < CellCount; ++i) PutCell(cell++, ch, attr);
  ++generation;
}

void CopyScreenTo(std::uint8_t* image) { std::memcpy(image, VideoMemory, ScreenImageBytes); }

void CopyToScreen(const std::uint8_t* image) {
  std::memcpy(VideoMemory, image, ScreenImageBytes);
  ++generation;
}

int ScreenRows() { return TextRows; }
bool ColourDisplay() { return colourDisplay; }

int CursorRow() { return cursorRow; }
int CursorColumn() { return cursorCol; }
void MoveCursor(int row, int col) {
  cursorRow = row;
  cursorCol = col;
}
CursorShape CurrentCursorShape() { return cursorShape; }
void SetCursorShape(CursorShape shape) { cursorShape = shape; }
void HideCursor() { cursorShape = CursorShape::Hidden; }
void ShowCursor() { cursorShape = CursorShape::Normal; }

void SetConsoleColours(int foreground, int background) {
  consoleAttr = static_cast<std::uint8_t>(((background & 0x07) << 4) | (foreground & 0x0F));
}
std::uint8_t ConsoleAttribute() { return consoleAttr; }

void ClearScreen() {
  for (long cell = 0; cell < CellCount; ++cell) PutCell(cell, ' ', consoleAttr);
  MoveCursor(1, 1);
  ++generation;
}

std::uint64_t VideoGeneration() { return generation; }

void ResetVideo(int row, int col, bool colour) {
  // The terminal cannot be read back, so the screen starts as blanks in light grey.
  for (long cell = 0; cell < CellCount; ++cell) PutCell(cell, ' ', 0x07);
  cursorRow = row;
  cursorCol = col;
  cursorShape = CursorShape::Normal;
  colourDisplay = colour;
  consoleAttr = 0x07;
  ++generation;
}

}  // namespace kova::platform
