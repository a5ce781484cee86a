// The text screen: 80 columns by ScreenRows() rows of video memory, character byte then
// attribute byte, the virtual cursor, and the operations that write them. Nothing here
// reaches the terminal directly; the presenter draws a frame of the console at flush points.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kova::platform {

constexpr int ScreenColumns = 80;
// The rows of a screen image (the title image and the images kept in its layout), and of
// the screen before the device has said how tall it is.
constexpr int TextRows = 25;
constexpr std::size_t ScreenImageBytes = 4000;
// The screen is as tall as the terminal, within these bounds.
constexpr int MinScreenRows = 12, MaxScreenRows = 512;
constexpr std::size_t RowBytes = ScreenColumns * 2;

// The virtual cursor's shape.
enum class CursorShape : std::uint8_t { Hidden, Normal, Block };

// Rows `first` to `last` (from 1) of the screen moved by `by` rows at generation
// `generation`: up (row r then showed what row r + by had) when above 0, down when below.
struct RowShift {
  std::uint64_t generation = 0;
  int first = 0, last = 0;
  int by = 0;
};

// What a presenter draws at a flush point: the console as it stood when the frame was
// taken. A view, valid until the console next changes; a presenter that draws it again
// later keeps a copy.
struct Frame {
  // The screen's rows, 80 cells each, in the layout of a screen image.
  std::span<const std::uint8_t> cells;
  int rows = TextRows;
  int cursorRow = 1, cursorCol = 1;
  CursorShape cursorShape = CursorShape::Normal;
  // Changes with every write to the cells, so two frames of one console with the same
  // generation show the same cells.
  std::uint64_t generation = 0;
  // Per row, the generation of the last write that changed it (a row a shift moved keeps
  // the one it had): a presenter that has drawn the frame of generation G draws again only
  // the rows past G. Empty: not known, every row may have changed.
  std::span<const std::uint64_t> rowStamps;
  // The last shifts, oldest first, and the generation up to which older ones are no
  // longer kept: a presenter that drew generation G at or past it can move what it drew
  // as the video moved, then draw the rows stamped past G.
  std::span<const RowShift> shifts;
  std::uint64_t shiftsKeptAfter = 0;
};

// The text screen: its video memory, its height, the virtual cursor and the console
// colours. Writes and copies are in the layout of a screen image: the cell of row r,
// column c (both from 1) starts at byte ((r - 1) * 80 + (c - 1)) * 2.
class Console {
 public:
  // A screen of TextRows blank rows in light grey on black, the cursor at (1, 1).
  Console() { Reset(1, 1, true, TextRows); }

  // The start of a screen `screenRows` rows high (clamped to MinScreenRows..MaxScreenRows):
  // every cell a blank in light grey on black, the cursor at (row, col) and shown, the
  // console colours light grey on black.
  void Reset(int cursorRow, int cursorCol, bool colourDisplay, int screenRows = TextRows);

  int ScreenRows() const { return rows_; }
  // The bytes of the whole screen: ScreenRows() rows.
  std::size_t ScreenBytes() const { return static_cast<std::size_t>(rows_) * RowBytes; }
  // Byte offset of a cell, or -1 when (row, col) lies outside the 80 x ScreenRows() screen.
  int CellOffset(int row, int col) const {
    if (row < 1 || row > rows_ || col < 1 || col > ScreenColumns) return -1;
    return ((row - 1) * ScreenColumns + (col - 1)) * 2;
  }
  // A cell's character and attribute; 0 off the screen.
  std::uint8_t CellChar(int row, int col) const;
  std::uint8_t CellAttr(int row, int col) const;

  // Characters fill consecutive cells from (row, col), running on into the next row at the
  // row's end; cells past the screen's last are dropped.
  void WriteAt(std::string_view text, int row, int col, std::uint8_t attr);
  // One cell; nothing when (row, col) lies off the screen.
  void PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr);
  // `count` cells from (row, col) get `ch` in `attr`, with the same run-on rule.
  void FillAt(std::uint16_t count, std::uint8_t ch, int row, int col, std::uint8_t attr);

  // Rows `first` to `last` move by `by` rows (see RowShift), cells and all, clipped to the
  // screen as writes are; the rows the move leaves are blanks in light grey on black. The
  // cheap way to scroll a page by a line: only the row that comes in is written after it.
  void ShiftRows(int first, int last, int by);

  // Whole-screen copies, ScreenBytes() long.
  void CopyScreenTo(std::uint8_t* image) const;
  void CopyToScreen(const std::uint8_t* image);
  // An image of `rows` rows onto the screen: rows past the screen's bottom are dropped, the
  // screen's rows past the image's are blanks in light grey on black.
  void CopyRowsToScreen(const std::uint8_t* image, int rows);

  // The screen has `rows` rows from now on (clamped to MinScreenRows..MaxScreenRows). Rows
  // it gains are blanks in light grey on black; what the rows it keeps show is unchanged.
  void SetScreenRows(int rows);
  // Counts the changes of ScreenRows().
  std::uint64_t ScreenRowChanges() const { return rowChanges_; }

  bool ColourDisplay() const { return colourDisplay_; }

  int CursorRow() const { return cursorRow_; }
  int CursorColumn() const { return cursorCol_; }
  void MoveCursor(int row, int col) {
    cursorRow_ = row;
    cursorCol_ = col;
  }
  CursorShape CurrentCursorShape() const { return cursorShape_; }
  void SetCursorShape(CursorShape shape) { cursorShape_ = shape; }
  void HideCursor() { cursorShape_ = CursorShape::Hidden; }
  void ShowCursor() { cursorShape_ = CursorShape::Normal; }

  // Colours of console output and of ClearScreen.
  void SetConsoleColours(int foreground, int background);
  std::uint8_t ConsoleAttribute() const { return consoleAttr_; }
  // Every cell a blank in the console colours; cursor at (1, 1).
  void ClearScreen();

  // Changes with every write to the cells and every change of the height.
  std::uint64_t VideoGeneration() const { return generation_; }

  // The frame a presenter draws of the console as it is now.
  Frame View() const;
  // The whole video memory, room for the tallest screen, rows past ScreenRows() included:
  // what they hold is no part of the screen, but a test may look that they are left alone.
  // The first 25 rows and every row the screen has had are set; the others are not.
  std::span<const std::uint8_t> Memory() const { return memory_; }

 private:
  long CellCount() const { return long(rows_) * ScreenColumns; }
  void BlankRows(int first, int last);
  // A write changed rows `first` to `last`: a new generation, and their stamps take it.
  void Changed(int first, int last);
  // The same for the cells `from` to `to` (exclusive), counted as LinearCell counts.
  void ChangedCells(long from, long to);
  void PutLinearCell(long cell, std::uint8_t ch, std::uint8_t attr);

  // Left unset but for the rows the screen has had: the screen blanks each row as it gains
  // it, so the room for the tallest screen takes no memory until it is used.
  std::array<std::uint8_t, MaxScreenRows * RowBytes> memory_;
  int rows_ = TextRows;
  std::uint64_t rowChanges_ = 0;
  int cursorRow_ = 1, cursorCol_ = 1;
  CursorShape cursorShape_ = CursorShape::Normal;
  bool colourDisplay_ = true;
  std::uint8_t consoleAttr_ = 0x07;
  std::uint64_t generation_ = 0;
  std::array<std::uint64_t, MaxScreenRows> rowStamps_{};
  static constexpr std::size_t ShiftsKept = 4;
  std::array<RowShift, ShiftsKept> shifts_{};
  std::size_t shiftCount_ = 0;  // kept in shifts_, at most ShiftsKept
  std::uint64_t shiftsKeptAfter_ = 0;
};

// The console the platform started; StartPlatform resets it from what the presenter found.
// It and the free functions below, which act on it, stay until the session passes the
// console down to what draws on it.
Console& CurrentConsole();

int ScreenRows();
std::size_t ScreenBytes();
int CellOffset(int row, int col);

std::uint8_t CellChar(int row, int col);
std::uint8_t CellAttr(int row, int col);
void WriteAt(std::string_view text, int row, int col, std::uint8_t attr);
void PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr);
void FillAt(std::uint16_t count, std::uint8_t ch, int row, int col, std::uint8_t attr);

void ShiftRows(int first, int last, int by);

void CopyScreenTo(std::uint8_t* image);
void CopyToScreen(const std::uint8_t* image);
void CopyRowsToScreen(const std::uint8_t* image, int rows);

// The terminal's height changed (see Console::SetScreenRows); a screen's owner tells by
// ScreenRowChanges that it must lay out again.
void SetScreenRows(int rows);
std::uint64_t ScreenRowChanges();

bool ColourDisplay();

int CursorRow();
int CursorColumn();
void MoveCursor(int row, int col);
CursorShape CurrentCursorShape();
void SetCursorShape(CursorShape shape);
void HideCursor();
void ShowCursor();

void SetConsoleColours(int foreground, int background);
std::uint8_t ConsoleAttribute();
void ClearScreen();

}  // namespace kova::platform
