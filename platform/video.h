// The text screen: 80 x 25 cells of video memory, character byte then attribute byte,
// and the operations that write it. Nothing here reaches the terminal directly; the
// presenter shows the video memory at flush points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kova::platform {

constexpr int ScreenColumns = 80;
constexpr int TextRows = 25;
constexpr std::size_t ScreenImageBytes = 4000;

// The one truth of what the screen shows, in the layout of a screen image: the cell of
// row r, column c (both from 1) starts at byte ((r - 1) * 80 + (c - 1)) * 2.
extern std::uint8_t VideoMemory[ScreenImageBytes];

// Byte offset of a cell, or -1 when (row, col) lies outside the 80 x 25 screen.
inline int CellOffset(int row, int col) {
  if (row < 1 || row > TextRows || col < 1 || col > ScreenColumns) return -1;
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

// Whole-screen copies in the screen-image layout.
void CopyScreenTo(std::uint8_t* image);
void CopyToScreen(const std::uint8_t* image);

int ScreenRows();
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
void ResetVideo(int cursorRow, int cursorCol, bool colourDisplay);

}  // namespace kova::platform
