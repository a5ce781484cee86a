/*
 * Sends the user's screen only the cells that differ from shown_, the copy of what has been drawn
 * so far. Reset has to come first: it blanks that copy and sets the capability strings, placement
 * and line-drawing table the rest work from. Paint sends and records a frame's differences, then
 * puts the cursor back; PaintAtTop redraws from the copy alone. Both go through SetAttribute and
 * PutGlyph, which follow the terminal's state in attr_ and lineDrawingOn_ and send a switch only
 * when it changes.
 */
#include "platform/terminal/terminal_user_screen.h"

#include <algorithm>

#include "platform/console_text.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminal_glyphs.h"

namespace kova::platform {

void UserScreenPainter::Reset(const terminal::TermCaps& caps, const Placement& placement,
                              ColourDepth depth, bool utf8) {
  caps_ = caps;
  for (std::size_t i = 0; i < shown_.size(); i += 2) {
    shown_[i] = ' ';
    shown_[i + 1] = 0x07;
  }
  placement_ = placement;
  depth_ = depth;
  utf8_ = utf8;
  // With automatic margins (am) but no delayed wrap (xenl), the cursor moves on as soon as the
  // last column is written, which in the bottom row scrolls the screen.
  scrollsAtLastCell_ = caps_.am && !caps_.xenl;
  lineDrawing_.fill(0);
  // acsc is a list of pairs, a letter and then the terminal's own character for it; a lone last
  // byte is ignored. Without smacs the table stays all 0 and PutGlyph falls back to ASCII.
  if (const char* acsc = caps_.acsc; acsc && caps_.smacs) {
    for (; acsc[0] && acsc[1]; acsc += 2) {
      auto key = static_cast<unsigned char>(acsc[0]);
      if (key < lineDrawing_.size()) lineDrawing_[key] = acsc[1];
    }
  }
}

namespace {
// The cell's place among the first 25 rows. Not CellOffset: the text screen may have fewer
// rows than the user's screen is painted from, and the copy here always has 25.
std::size_t ImageOffset(int row, int col) {
  return static_cast<std::size_t>(((row - 1) * ScreenColumns + (col - 1)) * 2);
}
}  // namespace

void UserScreenPainter::Paint(const Frame& frame, int rows, int cols, std::string& out) {
  const std::size_t start = out.size();
  const std::uint8_t* video = frame.cells.data();
  attr_ = -1;
  lineDrawingOn_ = false;
  int atRow = 0, atCol = 0;  // where the terminal cursor is after the last glyph; 0 unknown
  // Text rows past a lower screen's are none of the program's: the user's screen keeps
  // what it shows there.
  const int lastRow = std::min(TextRows, frame.rows);
  for (int r = 1; r <= lastRow; ++r) {
    const int row = r + placement_.rowOffset;
    // With rowOffset -3, text row 3 falls on physical row 0 and is skipped, while row 4 lands on
    // row 1. Skipped cells are not recorded in shown_.
    if (row < 1 || row > rows) continue;
    for (int c = 1; c <= ScreenColumns && c <= cols; ++c) {
      const std::size_t off = ImageOffset(r, c);
      if (video[off] == shown_[off] && video[off + 1] == shown_[off + 1]) continue;
      if (row == rows && c == cols && scrollsAtLastCell_) continue;
      // `out` may already hold the caller's bytes, so its size against `start` tells whether this
      // is the first cell sent; the cursor must be saved before any move.
      if (out.size() == start && placement_.cursorRow == 0) {
        terminal::Append(out, caps_.sc);
      }
      if (row != atRow || c != atCol) MoveTo(row, c, out);
      SetAttribute(video[off + 1], out);
      PutGlyph(video[off], out);
      shown_[off] = video[off];
      shown_[off + 1] = video[off + 1];
      // At the last column the terminal's cursor waits to wrap; never rely on it.
      atRow = row;
      atCol = c < cols ? c + 1 : 0;
    }
  }
  if (out.size() == start) return;
  LineDrawing(false, out);
  terminal::Append(out, caps_.sgr0);
  PutCursorBack(out);
}

int UserScreenPainter::LastPainted(int row, int cols) const {
  int last = 0;
  for (int c = 1; c <= ScreenColumns && c <= cols; ++c) {
    const std::size_t off = ImageOffset(row, c);
    // A space in another attribute, such as 0x17, counts as painted because its background shows.
    if ((shown_[off] != ' ' && shown_[off] != 0) || shown_[off + 1] != 0x07) last = c;
  }
  return last;
}

bool UserScreenPainter::RowPainted(int row) const {
  return row >= 1 && row <= TextRows && LastPainted(row, ScreenColumns) != 0;
}

void UserScreenPainter::PutCursorBack(std::string& out) const {
  if (placement_.cursorRow == 0) {
    terminal::Append(out, caps_.rc);
  } else if (RowPainted(placement_.cursorRow - placement_.rowOffset)) {
    MoveTo(placement_.cursorRow + 1, 1, out);
  } else {
    MoveTo(placement_.cursorRow, placement_.cursorCol, out);
  }
}

void UserScreenPainter::PaintAtTop(int cols, std::string& out) {
  attr_ = -1;
  lineDrawingOn_ = false;
  int at = 1;
  for (int r = 1; r <= TextRows; ++r) {
    const std::size_t first = ImageOffset(r, 1);
    const int last = LastPainted(r, cols);
    if (last == 0) continue;
    MoveTo(at, 1, out);
    for (int c = 1; c <= last; ++c) {
      const std::size_t off = first + static_cast<std::size_t>(2 * (c - 1));
      SetAttribute(shown_[off + 1], out);
      PutGlyph(shown_[off], out);
    }
    // Only painted rows use up a line: if just text rows 2 and 5 are painted, they land on rows 1
    // and 2 and the cursor ends on row 3.
    ++at;
  }
  LineDrawing(false, out);
  terminal::Append(out, caps_.sgr0);
  MoveTo(at, 1, out);
}

void UserScreenPainter::MoveTo(int row, int col, std::string& out) const {
  terminal::Append(out, terminal::Param(caps_.cup, row - 1, col - 1));
}

void UserScreenPainter::SetAttribute(std::uint8_t attr, std::string& out) {
  if (attr_ == attr) return;
  attr_ = attr;
  // sgr0 may also leave the line-drawing set.
  LineDrawing(false, out);
  // Starts again from no attributes, since the lines below only switch them on.
  terminal::Append(out, caps_.sgr0);
  const TerminalColours tc = MapAttribute(attr, depth_);
  if (tc.bold) terminal::Append(out, caps_.bold);
  if (tc.blink) terminal::Append(out, caps_.blink);
  if (tc.reverse) terminal::Append(out, caps_.rev);
  if (tc.dim) terminal::Append(out, caps_.dim);
  if (tc.underline) terminal::Append(out, caps_.smul);
  if (depth_ != ColourDepth::None) {
    terminal::Append(out, terminal::Param(caps_.setaf, tc.foreground));
    terminal::Append(out, terminal::Param(caps_.setab, tc.background));
  }
}

void UserScreenPainter::LineDrawing(bool on, std::string& out) {
  if (on == lineDrawingOn_) return;
  lineDrawingOn_ = on;
  terminal::Append(out, on ? caps_.smacs : caps_.rmacs);
}

// Has to fill one column per byte, as Paint counts on the cursor having moved on by one.
void UserScreenPainter::PutGlyph(std::uint8_t b, std::string& out) {
  if (utf8_) {
    if (!AppendLocaleGlyph(out, b)) out.push_back('?');
    return;
  }
  if (char letter = LineDrawingLetter(b)) {
    if (char mapped = lineDrawing_[static_cast<unsigned char>(letter)]) {
      LineDrawing(true, out);
      out.push_back(mapped);
    } else {
      // Without leaving the line-drawing set first, the ASCII character could itself show as a
      // line piece.
      LineDrawing(false, out);
      out.push_back(LineDrawingAscii(letter));
    }
    return;
  }
  LineDrawing(false, out);
  out.push_back(AsciiFallback(b));
}

}  // namespace kova::platform
