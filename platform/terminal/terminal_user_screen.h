// Drawing the console's frame on the user's own screen, before the program's text screen
// is up: only the cells that changed, so the rest of the user's screen stays as it is.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/terminal/colour_map.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/video.h"

namespace kova::platform {

class UserScreenPainter {
 public:
  struct Placement {
    int rowOffset = 0;  // text row r lies on physical row r + rowOffset
    int cursorRow = 0;  // where the terminal cursor goes back to (physical, from 1);
    int cursorCol = 0;  // 0 when unknown: then it is saved and restored instead
  };

  // Forgets what was drawn: the screen counts as blanks in light grey. Paints with `caps`,
  // whose strings must stay valid while it paints.
  void Reset(const terminal::TermCaps& caps, const Placement& placement, ColourDepth depth,
             bool utf8);

  // Appends to `out` what brings the terminal's `rows` x `cols` screen in line with the
  // first 25 rows of `frame`, followed by the attributes reset and the cursor put back;
  // nothing when no cell differs.
  void Paint(const Frame& frame, int rows, int cols, std::string& out);

  // Appends what puts the cursor back: where it was, or, once something is painted on its
  // own row (the banner, when the program started on the top row), at the start of the row
  // below, so that nothing written after the program lands on what it left there.
  void PutCursorBack(std::string& out) const;

  // Appends what draws again the rows painted so far (those not all blank) from the top
  // row of a cleared screen `cols` wide, in their order, and leaves the cursor at the start
  // of the row below them: the banner, where the user's own screen cannot come back.
  void PaintAtTop(int cols, std::string& out);

 private:
  // Whether the cells painted so far on text row `row` hold anything but blanks in light
  // grey.
  bool RowPainted(int row) const;
  // The last column of text row `row` that is painted; 0 when none is.
  int LastPainted(int row, int cols) const;
  void MoveTo(int row, int col, std::string& out) const;
  void SetAttribute(std::uint8_t attr, std::string& out);
  void PutGlyph(std::uint8_t b, std::string& out);
  void LineDrawing(bool on, std::string& out);

  std::array<std::uint8_t, ScreenImageBytes> shown_{};
  terminal::TermCaps caps_;
  Placement placement_;
  ColourDepth depth_ = ColourDepth::None;
  bool utf8_ = true;
  // Terminals that scroll on writing the bottom-right cell.
  bool scrollsAtLastCell_ = false;
  // The terminal's characters for the line-drawing letters; 0 where it has none.
  std::array<char, 128> lineDrawing_{};

  // Terminal state while painting.
  int attr_ = -1;
  bool lineDrawingOn_ = false;
};

}  // namespace kova::platform
