#include "platform/video.h"

#include <algorithm>
#include <cstring>

namespace kova::platform {

namespace {
// Index of the cell (row, col) counted on from row 1, column 1; rows run on, so column
// 81 of row 1 is column 1 of row 2.
long LinearCell(int row, int col) { return (long(row) - 1) * ScreenColumns + (long(col) - 1); }
}  // namespace

void Console::BlankRows(int first, int last) {
  for (int r = first; r <= last; ++r) {
    std::uint8_t* row = memory_.data() + static_cast<std::size_t>(r - 1) * RowBytes;
    for (std::size_t i = 0; i < RowBytes; i += 2) {
      row[i] = ' ';
      row[i + 1] = 0x07;
    }
  }
}

void Console::Changed(int first, int last) {
  ++generation_;
  for (int r = std::max(first, 1); r <= std::min(last, rows_); ++r)
    rowStamps_[static_cast<std::size_t>(r - 1)] = generation_;
}

void Console::ChangedCells(long from, long to) {
  if (from >= to) {
    ++generation_;
    return;
  }
  Changed(static_cast<int>(from / ScreenColumns) + 1,
          static_cast<int>((to - 1) / ScreenColumns) + 1);
}

void Console::PutLinearCell(long cell, std::uint8_t ch, std::uint8_t attr) {
  if (cell < 0 || cell >= CellCount()) return;
  memory_[static_cast<std::size_t>(cell) * 2] = ch;
  memory_[static_cast<std::size_t>(cell) * 2 + 1] = attr;
}

void Console::Reset(int row, int col, bool colour, int screenRows) {
  rows_ = std::clamp(screenRows, MinScreenRows, MaxScreenRows);
  // The terminal cannot be read back, so the screen starts as blanks in light grey; at
  // least the 25 rows the user's screen is painted from. Rows past these are blanked when
  // the screen gains them, so the room for the tallest screen costs nothing until then.
  BlankRows(1, std::max(rows_, TextRows));
  cursorRow_ = row;
  cursorCol_ = col;
  cursorShape_ = CursorShape::Normal;
  colourDisplay_ = colour;
  consoleAttr_ = 0x07;
  Changed(1, rows_);
}

std::uint8_t Console::CellChar(int row, int col) const {
  const int off = CellOffset(row, col);
  return off < 0 ? 0 : memory_[static_cast<std::size_t>(off)];
}

std::uint8_t Console::CellAttr(int row, int col) const {
  const int off = CellOffset(row, col);
  return off < 0 ? 0 : memory_[static_cast<std::size_t>(off) + 1];
}

void Console::WriteAt(std::string_view text, int row, int col, std::uint8_t attr) {
  // The cells that fall on the screen, found once: every page row is written through here.
  const long first = LinearCell(row, col);
  const long from = std::max(first, 0L);
  const long to = std::min(first + static_cast<long>(text.size()), CellCount());
  std::uint8_t* at = memory_.data() + static_cast<std::size_t>(from) * 2;
  for (long cell = from; cell < to; ++cell, at += 2) {
    at[0] = static_cast<std::uint8_t>(text[static_cast<std::size_t>(cell - first)]);
    at[1] = attr;
  }
  ChangedCells(from, to);
}

void Console::PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr) {
  const int off = CellOffset(row, col);
  if (off < 0) return;
  memory_[static_cast<std::size_t>(off)] = ch;
  memory_[static_cast<std::size_t>(off) + 1] = attr;
  // A bar is put cell by cell: its row is known to be on the screen.
  rowStamps_[static_cast<std::size_t>(row - 1)] = ++generation_;
}

void Console::FillAt(std::uint16_t count, std::uint8_t ch, int row, int col, std::uint8_t attr) {
  const long first = LinearCell(row, col);
  const long from = std::max(first, 0L);
  const long to = std::min(first + long{count}, CellCount());
  std::uint8_t* at = memory_.data() + static_cast<std::size_t>(from) * 2;
  for (long cell = from; cell < to; ++cell, at += 2) {
    at[0] = ch;
    at[1] = attr;
  }
  ChangedCells(from, to);
}

void Console::CopyScreenTo(std::uint8_t* image) const {
  std::memcpy(image, memory_.data(), ScreenBytes());
}

void Console::CopyToScreen(const std::uint8_t* image) {
  std::memcpy(memory_.data(), image, ScreenBytes());
  Changed(1, rows_);
}

void Console::CopyRowsToScreen(const std::uint8_t* image, int rows) {
  const int copied = std::clamp(rows, 0, rows_);
  std::memcpy(memory_.data(), image, static_cast<std::size_t>(copied) * RowBytes);
  BlankRows(copied + 1, rows_);
  Changed(1, rows_);
}

void Console::ShiftRows(int first, int last, int by) {
  first = std::max(first, 1);
  last = std::min(last, rows_);
  const int count = last - first + 1;
  if (by == 0 || count <= 0) return;
  const int moved = count - std::min(by > 0 ? by : -by, count);
  const auto rowAt = [&](int r) {
    return memory_.data() + static_cast<std::size_t>(r - 1) * RowBytes;
  };
  const auto stampAt = [&](int r) { return rowStamps_.begin() + (r - 1); };
  ++generation_;
  if (by > 0) {
    std::memmove(rowAt(first), rowAt(first + by), static_cast<std::size_t>(moved) * RowBytes);
    std::copy(stampAt(first + by), stampAt(first + by + moved), stampAt(first));
    BlankRows(first + moved, last);
    std::fill(stampAt(first + moved), stampAt(last + 1), generation_);
  } else {
    std::memmove(rowAt(last + 1 - moved), rowAt(first), static_cast<std::size_t>(moved) * RowBytes);
    std::copy_backward(stampAt(first), stampAt(first + moved), stampAt(last + 1));
    BlankRows(first, last - moved);
    std::fill(stampAt(first), stampAt(last - moved + 1), generation_);
  }
  // The last few are kept, oldest first; the one dropped marks how far back they reach.
  if (shiftCount_ == ShiftsKept) {
    shiftsKeptAfter_ = shifts_[0].generation;
    std::rotate(shifts_.begin(), shifts_.begin() + 1, shifts_.end());
  } else {
    ++shiftCount_;
  }
  shifts_[shiftCount_ - 1] = {generation_, first, last, by};
}

void Console::SetScreenRows(int rows) {
  rows = std::clamp(rows, MinScreenRows, MaxScreenRows);
  if (rows == rows_) return;
  if (rows > rows_) BlankRows(rows_ + 1, rows);
  rows_ = rows;
  ++rowChanges_;
  Changed(1, rows_);
}

void Console::SetConsoleColours(int foreground, int background) {
  consoleAttr_ = static_cast<std::uint8_t>(((background & 0x07) << 4) | (foreground & 0x0F));
}

void Console::ClearScreen() {
  for (long cell = 0, cells = CellCount(); cell < cells; ++cell)
    PutLinearCell(cell, ' ', consoleAttr_);
  MoveCursor(1, 1);
  Changed(1, rows_);
}

Frame Console::View() const {
  Frame frame;
  frame.cells = std::span<const std::uint8_t>(memory_.data(), ScreenBytes());
  frame.rows = rows_;
  frame.cursorRow = cursorRow_;
  frame.cursorCol = cursorCol_;
  frame.cursorShape = cursorShape_;
  frame.generation = generation_;
  frame.rowStamps =
      std::span<const std::uint64_t>(rowStamps_.data(), static_cast<std::size_t>(rows_));
  // The kept shifts in the order they were made.
  frame.shifts = std::span<const RowShift>(shifts_.data(), shiftCount_);
  frame.shiftsKeptAfter = shiftsKeptAfter_;
  return frame;
}

namespace {
// The program runs on one screen, as the PC it stands for had one: its video memory,
// cursor and height, which the free functions below act on for code at every depth, and
// whose frame the flush points hand to the device. StartPlatform resets it to the device's
// screen (Console::Reset).
Console console;
}  // namespace

Console& CurrentConsole() { return console; }

int ScreenRows() { return console.ScreenRows(); }
std::size_t ScreenBytes() { return console.ScreenBytes(); }
int CellOffset(int row, int col) { return console.CellOffset(row, col); }

std::uint8_t CellChar(int row, int col) { return console.CellChar(row, col); }
std::uint8_t CellAttr(int row, int col) { return console.CellAttr(row, col); }
void WriteAt(std::string_view text, int row, int col, std::uint8_t attr) {
  console.WriteAt(text, row, col, attr);
}
void PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr) {
  console.PutCell(row, col, ch, attr);
}
void FillAt(std::uint16_t count, std::uint8_t ch, int row, int col, std::uint8_t attr) {
  console.FillAt(count, ch, row, col, attr);
}

void ShiftRows(int first, int last, int by) { console.ShiftRows(first, last, by); }

void CopyScreenTo(std::uint8_t* image) { console.CopyScreenTo(image); }
void CopyToScreen(const std::uint8_t* image) { console.CopyToScreen(image); }
void CopyRowsToScreen(const std::uint8_t* image, int rows) {
  console.CopyRowsToScreen(image, rows);
}

void SetScreenRows(int rows) { console.SetScreenRows(rows); }
std::uint64_t ScreenRowChanges() { return console.ScreenRowChanges(); }
bool ColourDisplay() { return console.ColourDisplay(); }

int CursorRow() { return console.CursorRow(); }
int CursorColumn() { return console.CursorColumn(); }
void MoveCursor(int row, int col) { console.MoveCursor(row, col); }
CursorShape CurrentCursorShape() { return console.CurrentCursorShape(); }
void SetCursorShape(CursorShape shape) { console.SetCursorShape(shape); }
void HideCursor() { console.HideCursor(); }
void ShowCursor() { console.ShowCursor(); }

void SetConsoleColours(int foreground, int background) {
  console.SetConsoleColours(foreground, background);
}
std::uint8_t ConsoleAttribute() { return console.ConsoleAttribute(); }
void ClearScreen() { console.ClearScreen(); }

}  // namespace kova::platform
