// The message line: the one row through which the program speaks to the user.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/text.h"
#include "platform/video.h"

namespace kova::session {

constexpr std::uint8_t PlainAttr = 0x1F;      // white on blue
constexpr std::uint8_t HighlightAttr = 0x1E;  // yellow on blue
constexpr std::uint8_t MarkedAttr = 0x10;     // black on blue

// How the bar reads a text's bytes: a shade block (176-178) is shown highlighted; "~", and a
// marker (any other byte above 128), are not shown and show the character after them,
// highlighted or black on blue; "^" highlights up to the next blank; the rest is shown.
struct MarkupPiece {
  enum class Kind : std::uint8_t { Shade, Tilde, Marker, Caret, Plain };
  Kind kind;
  std::size_t at;  // the byte's place in the text
  // Tilde and Marker: a character follows, shown in their stead; it is no piece of its own.
  bool showsNext;
};

// Calls `each` with every piece of `text` in order, while it returns true. The one reading
// of the markup: the paint and the reader (which warns of markers) both walk it.
template <class Each>
void WalkMarkup(std::string_view text, Each&& each) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    MarkupPiece piece{MarkupPiece::Kind::Plain, i, false};
    if (c >= 176 && c <= 178) {
      piece.kind = MarkupPiece::Kind::Shade;
    } else if (c > 128 || c == '~') {
      piece.kind = c == '~' ? MarkupPiece::Kind::Tilde : MarkupPiece::Kind::Marker;
      piece.showsNext = i + 1 < text.size();
    } else if (c == '^') {
      piece.kind = MarkupPiece::Kind::Caret;
    }
    if (!each(piece)) return;
    if (piece.showsNext) ++i;
  }
}

// `text` as the bar shows it character for character: each byte the markup would take
// ("^", "~", a marker) gets a "~" before it, so it shows, highlighted. For what the program
// says with an issue's bytes in it: a file's name, a path.
std::string ShownAsIs(std::string_view text);

class MessageLine {
 public:
  // The text of the next paint, markup included; at most 255 characters.
  platform::Text Text = "Welcome";
  // The row of the next paint; a paint above the bottom row moves it to the bottom row.
  std::uint16_t Row = 25;

  // Stores `text` into Text, cut to 255 characters.
  void Set(std::string_view text);
  // The screen's height changed: the next paint is on the new bottom row.
  void ToBottom();

  // Paints Text on Row as a blue bar across the 80 columns: "^" highlights up to the next
  // blank, "~" highlights one character, a byte above 128 (but the shade blocks 176-178)
  // shows the next character in black on blue. On the bottom row the heap's free total in
  // KiB ends in column 80.
  void Paint();
  // The same paint, writing only the figure and the columns a narrower figure uncovers, for
  // a caller that repaints while only the free total changes. Nothing else may have written
  // the bottom row since the last paint; when that paint was of another text or on another
  // row, this one paints the whole line.
  void PaintFigure();

 private:
  void ShowFreeMemory(const std::string& figure);
  // The cells of the screen's bottom row, and the copy of them a paint keeps.
  static std::span<const std::uint8_t> BottomRowCells();
  void KeepBottomRow();
  // Whether a paint now would leave the bottom row as it is: the bar of this text and this
  // figure, still unwritten by anything else.
  bool BottomRowShowsPaint();

  // What the bottom row shows, as the last paint on it left it: the bar of `shownBar_` when
  // `barShown_`, and a figure of `figureWidth_` columns, `shownKiB_`, at its end.
  bool barShown_ = false;
  platform::Text shownBar_;
  int figureWidth_ = 0;
  long shownKiB_ = -1;
  // The bottom row as the last paint of it left it.
  std::array<std::uint8_t, platform::RowBytes> shownRow_{};
};

}  // namespace kova::session
