#include "platform/video.h"

#include <algorithm>
#include <cstring>

namespace kova::platform {

std::uint8_t VideoMemory[MaxScreenRows * RowBytes];

namespace detail {
int screenRows = TextRows;
}

namespace {
int cursorRow = 1;
int cursorCol = 1;
CursorShape cursorShape = CursorShape::Normal;
bool colourDisplay = true;
std::uint8_t consoleAttr = 0x07;
std::uint64_t generation = 0;
std::uint64_t rowChanges = 0;

long CellCount() { return long(ScreenRows()) * ScreenColumns; }

void BlankRows(int first, int last) {
  for (int r = first; r <= last; ++r) {
    std::uint8_t* row = VideoMemory + static_cast<std::size_t>(r - 1) * RowBytes;
    for (std::size_t i = 0; i < RowBytes; i += 2) {
      row[i] = ' ';
      row[i + 1] = 0x07;
    }
  }
}

// Index of the cell (row, col) counted on from row 1, column 1; rows run on, so column
// 81 of row 1 is column 1 of row 2.
long LinearCell(int row, int col) { return (long(row) - 1) * ScreenColumns + (long(col) - 1); }

void PutCell(long cell, std::uint8_t ch, std::uint8_t attr) {
  if (cell < 0 || cell >= CellCount()) return;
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
  const long cells = CellCount();
  for (std::uint16_t i = 0; i < count && cell < cells; ++i) PutCell(cell++, ch, attr);
  ++generation;
}

void CopyScreenTo(std::uint8_t* image) { std::memcpy(image, VideoMemory, ScreenBytes()); }

void CopyToScreen(const std::uint8_t* image) {
  std::memcpy(VideoMemory, image, ScreenBytes());
  ++generation;
}

void CopyRowsToScreen(const std::uint8_t* image, int rows) {
  const int copied = std::clamp(rows, 0, ScreenRows());
  std::memcpy(VideoMemory, image, static_cast<std::size_t>(copied) * RowBytes);
  BlankRows(copied + 1, ScreenRows());
  ++generation;
}

void SetScreenRows(int rows) {
  rows = std::clamp(rows, MinScreenRows, MaxScreenRows);
  if (rows == detail::screenRows) return;
  if (rows > detail::screenRows) BlankRows(detail::screenRows + 1, rows);
  detail::screenRows = rows;
  ++rowChanges;
  ++generation;
}

std::uint64_t ScreenRowChanges() { return rowChanges; }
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
  for (long cell = 0, cells = CellCount(); cell < cells; ++cell) PutCell(cell, ' ', consoleAttr);
  MoveCursor(1, 1);
  ++generation;
}

std::uint64_t VideoGeneration() { return generation; }

void ResetVideo(int row, int col, bool colour, int screenRows) {
  detail::screenRows = std::clamp(screenRows, MinScreenRows, MaxScreenRows);
  // The terminal cannot be read back, so the screen starts as blanks in light grey; at
  // least the 25 rows the user's screen is painted from. Rows past these are blanked when
  // the screen gains them, so the room for the tallest screen costs nothing until then.
  BlankRows(1, std::max(detail::screenRows, TextRows));
  cursorRow = row;
  cursorCol = col;
  cursorShape = CursorShape::Normal;
  colourDisplay = colour;
  consoleAttr = 0x07;
  ++generation;
}

}  // namespace kova::platform
