// The program's text screen on a real terminal. The writer keeps what the terminal shows
// (cells, colours in force, cursor, scroll region, cursor shape) and each update appends
// only what brings the terminal in line with the video memory: a scroll where the text rows
// moved, spans of changed cells, erasures for blank runs, colour changes only in the part
// that differs. Everything it writes comes from the terminal's description (terminfo).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/colour_map.h"
#include "platform/terminal/param_cap.h"
#include "platform/terminal/scroll_plan.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/video.h"

namespace kova::platform::terminal {

struct CursorState {
  int row = 0, col = 0;  // from 1, within the text screen
  CursorShape shape = CursorShape::Normal;
};

class ScreenWriter {
 public:
  // Takes what it writes with from `caps`, whose strings must stay valid while it writes.
  // With `ice`, bit 7 of an attribute is a bright background, not blink.
  void Reset(const TermCaps& caps, ColourDepth depth, bool utf8, bool ice = false);

  // The text screen comes up on a terminal of `rows` x `cols` (or its size changed): the
  // screen is cleared, the scroll region set, the line-drawing set enabled where it is
  // drawn with, and the next Update paints every cell.
  void Begin(int rows, int cols, std::string& out);
  // The text screen goes: the scroll region is the whole screen again, the attributes and
  // the line-drawing set are off. Begin starts it again.
  void End(std::string& out);

  // Appends what shows `video` (80 columns by `screenRows` rows in the screen-image layout)
  // and the cursor. The screen stands at the top left; rows and columns past it are blank. A
  // terminal narrower than 80 columns or lower than 12 rows shows what fits and a notice on
  // its top row. One lower than the screen (a height not yet taken up) keeps the screen's
  // bottom row, the message line, on its own bottom row.
  void Update(const std::uint8_t* video, int screenRows, const CursorState& cursor,
              std::string& out);
  // The same for a frame of the console: where the frame says which rows were written and
  // how rows moved since the frame last drawn, only those rows are composed again, and the
  // shift is the scroll tried first.
  void Update(const Frame& frame, const CursorState& cursor, std::string& out);
  // The same for a 25-row screen image.
  void Update(const std::uint8_t* video, const CursorState& cursor, std::string& out) {
    Update(video, TextRows, cursor, out);
  }

  // The screen row that terminal row `row` shows as of the last update, so that a click is
  // taken where the user sees it; 0 for the notice's row, a blank row and rows off the
  // terminal.
  int ScreenRowOn(int row) const { return row >= 1 && row <= rows_ ? ScreenRowAt(row) : 0; }

 private:
  // A cell as shown: character in the low byte, attribute in the next; Unknown when the
  // terminal may show anything there.
  using Cell = std::uint32_t;
  static constexpr Cell Unknown = 0xFFFFFFFFu;
  static Cell MakeCell(std::uint8_t ch, std::uint8_t attr) {
    return static_cast<Cell>(ch) | static_cast<Cell>(attr) << 8;
  }
  static std::uint8_t CharOf(Cell c) { return static_cast<std::uint8_t>(c & 0xFF); }
  static std::uint8_t AttrOf(Cell c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }

  // How each attribute byte is drawn.
  struct Look {
    int foreground = 7, background = 0;
    bool bold = false, blink = false, reverse = false, dim = false, underline = false;
    // An erased cell takes the colours in force but none of the video attributes.
    bool Flagless() const { return !bold && !blink && !reverse && !underline; }
  };
  // One run of cells of a row to write, and from where the rest of the row is erased.
  struct Span {
    int row = 0, first = 0, last = 0;
    int eraseFrom = 0;  // 0: no erasure
  };

  // The screen row that terminal row `row` shows; 0 for a blank row or the notice's.
  int ScreenRowAt(int row) const;
  // The terminal row that shows screen row `screenRow`; 0 for none.
  int TerminalRowOf(int screenRow) const;
  // Sets the scroll region the layout wants, when the terminal has another.
  void FollowRegion(std::string& out);
  // Sets the scroll region to rows `top` to `last` of the layout's, when another is set.
  void SetRegion(int top, int last, std::string& out);
  void ComposeFrame(const std::uint8_t* video);
  // Terminal row `r` of what is wanted, from the video.
  void ComposeRow(int r, const std::uint8_t* video);
  // Composes only what changed since the frame last composed, moving what is wanted as the
  // frame's shifts moved the video; false where that is not known, and nothing is done.
  bool ComposeChanges(const Frame& frame);
  // Brings the terminal in line with what is wanted, then places the cursor.
  void Draw(const CursorState& cursor, std::string& out);
  // Scrolls the text rows where that leaves less to write (PlanScroll).
  void Scroll(std::string& out);
  // Sends the scroll and moves the copy of what the terminal shows with it.
  void ApplyScroll(const ScrollPlan& plan, std::string& out);
  bool Erasable(std::uint8_t attr) const;
  // Into `spans`: the spans of rows `fromRow` to `toRow` that differ from what is shown.
  void FindSpans(int fromRow, int toRow, std::vector<Span>& spans);
  // Moves the marks of rows `first` to `last` by `by` rows, as ApplyScroll moves the rows;
  // the rows left are not known to match.
  void ShiftSame(int first, int last, int by);
  // Whether every row the likely shift moves is marked as matching the row it moves from.
  bool LikelyRowsMatch() const;
  void WriteSpan(const Span& span, std::string& out);
  void MoveTo(int row, int col, std::string& out);
  void SetAttribute(std::uint8_t attr, std::string& out);
  void LineDrawing(bool on, std::string& out);
  void PutGlyph(std::uint8_t b, std::string& out);
  void PlaceCursor(const CursorState& cursor, std::string& out);
  // A colour as it goes to the terminal, worked out once and kept.
  const std::string& Colour(std::vector<std::string>& cache, std::size_t at, const char* cap,
                            int colour);
  // Both colours of `attr`, in one SGR where each is an SGR of its own (the standard
  // setaf and setab are); made once per attribute.
  void BothColours(std::uint8_t attr, std::string& out);
  Cell& Shown(int row, int col) { return shown_[Index(row, col)]; }
  Cell Wanted(int row, int col) const { return wanted_[Index(row, col)]; }
  std::size_t Index(int row, int col) const {
    return static_cast<std::size_t>((row - 1) * cols_ + (col - 1));
  }

  // The look of the screen.
  ColourDepth depth_ = ColourDepth::None;
  bool utf8_ = true;
  std::array<Look, 256> looks_{};
  // What each byte writes: its UTF-8 glyph, or its stand-in on a terminal without Unicode.
  std::array<std::string, 256> glyphs_{};
  std::array<bool, 256> lineDrawingGlyph_{};

  // The terminal's capabilities, null where it lacks one; the ones without parameters as
  // they go to the terminal (empty where it lacks one).
  std::string sgr0_, bold_, blink_, reverse_, dim_, underline_, smacs_, rmacs_, enacs_, civis_,
      cnorm_, cvvis_, el_;
  std::string carriageReturn_, lineDown_, lineUp_;
  ParamCap columnAddress_;  // hpa
  ParamCap rowAddress_;     // vpa
  const char* setaf_ = nullptr;
  const char* setab_ = nullptr;
  ParamCap cup_;
  ParamCap ech_;
  const char* csr_ = nullptr;
  const char* ind_ = nullptr;
  ParamCap indn_;
  const char* ri_ = nullptr;
  ParamCap rin_;
  const char* clear_ = nullptr;
  bool backColourErase_ = false;
  bool scrollsAtLastCell_ = false;

  // The terminal: its size, what it shows, and its state.
  int rows_ = 0, cols_ = 0;
  int screenRows_ = TextRows;  // the screen's height as of the last update
  bool small_ = false;         // the notice is up
  int regionBottom_ = 0;       // the scroll region is rows 1 to this; 0 when it is the whole screen
  int partTop_ = 0, partLast_ = 0;  // a region of part of those rows set instead; 0: none
  std::vector<Cell> shown_;
  std::vector<Cell> wanted_;
  // Per row, 1 where the row wanted is known to be the one shown, so that it is not
  // compared again: set where a comparison found them equal, cleared where either changes.
  // While the rows wanted have moved by likelyShift_ and those shown not yet, a mark
  // stands for the row wanted and the shown row it moves from.
  std::vector<std::uint8_t> same_;
  // Bytes that draw alike are one byte to the comparison: 0x00 is a blank like 0x20.
  std::array<std::uint8_t, 256> canonical_{};
  std::vector<std::string> foregrounds_, backgrounds_;
  std::vector<std::string> bothColours_;  // BothColours' SGR by attribute, once made
  // Kept from update to update, so that an update allocates nothing.
  std::vector<std::uint64_t> scrollHashes_;
  std::vector<Span> spans_;
  // The frame what is wanted was last composed from, when it can be followed from there:
  // its generation and height.
  bool composedKnown_ = false;
  std::uint64_t composedGeneration_ = 0;
  int composedRows_ = 0;
  // The scroll region's rows moved by this since the last update, as far as the frames
  // tell; 0: not known.
  int likelyShift_ = 0;
  int attr_ = -1;  // the attribute in force; -1 unknown
  bool lineDrawingOn_ = false;
  int atRow_ = 0, atCol_ = 0;  // the terminal's cursor; 0 unknown
  int shape_ = -1;             // the cursor shape shown (CursorShape), -1 unknown
};

}  // namespace kova::platform::terminal
