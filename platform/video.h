// The text screen: 80 columns by ScreenRows() rows of video memory, character byte then
// attribute byte, and the operations that write it. Nothing here reaches the terminal directly; the
// presenter shows the video memory at flush points.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The one truth of what the screen shows, in the layout of a screen image: the cell of
// row r, column c (both from 1) starts at byte ((r - 1) * 80 + (c - 1)) * 2. Room for the
// tallest screen; rows past ScreenRows() are not part of it.
extern std::uint8_t VideoMemory[MaxScreenRows * RowBytes];

namespace detail {
extern int screenRows;
}
inline int ScreenRows() { return detail::screenRows; }
// The bytes of the whole screen: ScreenRows() rows.
inline std::size_t ScreenBytes() { return static_cast<std::size_t>(ScreenRows()) * RowBytes; }

// Byte offset of a cell, or -1 when (row, col) lies outside the 80 x ScreenRows() screen.
inline int CellOffset(int row, int col) {
  if (row < 1 || row > ScreenRows() || col < 1 || col > ScreenColumns) return -1;
  return ((row - 1) * ScreenColumns + (col - 1)) * 2;
}

std::uint8_t CellChar(int row, int col);
std::uint8_t CellAttr(int row, int col);

// Characters fill consecutive cells from (row, col), running on into the next row at the
// row's end; cells past the end of video memory are dropped.
void WriteAt(std::string_view text, int row, int col, std::uint8_t attr);
// One cell; nothing when (row, col) lies off the screen.
void PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr);
// `count` cells from (row, col) get `ch` in `attr`, with the same run-on rule.
void FillAt(std::uint16_t count, std::uint8_t ch, int row, int col, std::uint8_t attr);

// Whole-screen copies in the screen-image layout, ScreenBytes() long.
void CopyScreenTo(std::uint8_t* image);
void CopyToScreen(const std::uint8_t* image);
// An image of `rows` rows onto the screen: rows past the screen's bottom are dropped, the
// screen's rows past the image's are blanks in light grey on black.
void CopyRowsToScreen(const std::uint8_t* image, int rows);

// The terminal's height changed: the screen has `rows` rows from now on (clamped to
// MinScreenRows..MaxScreenRows). Rows it gains are blanks in light grey on black; what
// the rows it keeps show is unchanged.
void SetScreenRows(int rows);
// Counts the changes of ScreenRows(), so a screen's owner can tell that it must lay out
// again.
std::uint64_t ScreenRowChanges();

bool ColourDisplay();

// The virtual cursor: position within the text screen and its shape.
enum class CursorShape : std::uint8_t { Hidden, Normal, Block };
int CursorRow();
int CursorColumn();
void MoveCursor(int row, int col);
CursorShape CurrentCursorShape();
void SetCursorShape(CursorShape shape);
void HideCursor();
void ShowCursor();

// Colours of console output and of ClearScreen.
void SetConsoleColours(int foreground, int background);
std::uint8_t ConsoleAttribute();
// Every cell a blank in the console colours; cursor at (1, 1).
void ClearScreen();

// The presenter's view of the state above: video memory changes since it last looked.
std::uint64_t VideoGeneration();

// Start-up values, set by the platform start from what the presenter found.
void ResetVideo(int cursorRow, int cursorCol, bool colourDisplay, int screenRows = TextRows);

}  // namespace kova::platform
