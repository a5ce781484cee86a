#include "colourcodes/colour_codes.h"

#include <algorithm>

#include "colourcodes/coded_line.h"
#include "platform/video.h"

namespace kova::colourcodes {

namespace {

constexpr int LastColumn = platform::ScreenColumns;

}  // namespace

CodedEnd WriteCoded(std::string_view text, int col, int row, std::uint8_t attr) {
  // The text runs go out one write each, cut at the row's end; the codes past it still
  // count for the attribute the line ends in.
  CodedLine line(text.substr(0, platform::MaxTextLength), attr);
  for (CodedPiece piece; line.Next(piece);) {
    if (piece.kind != CodedPiece::Kind::Text) continue;
    if (col <= LastColumn) {
      platform::WriteAt(piece.text.substr(0, static_cast<std::size_t>(LastColumn + 1 - col)), row,
                        col, piece.attr);
    }
    col += static_cast<int>(piece.text.size());
  }
  return {col > LastColumn + 1 ? LastColumn + 1 : col, line.Attr()};
}

namespace {

// The visible text of `text` handed to `out` a run at a time: Append(run); EndsInAt(),
// whether what it holds so far ends in "@"; DropAt(), which takes that "@" back. The one
// rule of stripping, which the text and the count below both follow.
template <class Out>
void WalkStripped(std::string_view text, Out& out) {
  text = text.substr(0, platform::MaxTextLength);
  CodedLine line(text, 0);
  for (CodedPiece piece; line.Next(piece);) {
    if (piece.kind != CodedPiece::Kind::Text) continue;
    if (out.EndsInAt() && piece.text.front() == 'X') {
      // A code taken out joined an "@" kept to the "X" after it: that is a code too, and it
      // takes the two characters after its "X", which may be part of the next code, so the
      // rest is read again from there. "@@X12X34" loses both codes.
      out.DropAt();
      const auto at = static_cast<std::size_t>(piece.text.data() - text.data());
      line = CodedLine(text.substr(at + 3 < text.size() ? at + 3 : text.size()), 0);
      continue;
    }
    out.Append(piece.text);
  }
}

// Into room as long as the text, which the visible text never outgrows.
struct FilledRoom {
  char* at;
  std::size_t length = 0;
  void Append(std::string_view run) {
    run.copy(at + length, run.size());
    length += run.size();
  }
  bool EndsInAt() const { return length > 0 && at[length - 1] == '@'; }
  void DropAt() { --length; }
};

// Only the length, and how many "@" it ends in: all a later DropAt needs to know.
struct Count {
  std::size_t length = 0;
  std::size_t trailingAts = 0;
  void Append(std::string_view run) {
    length += run.size();
    const std::size_t last = run.find_last_not_of('@');
    trailingAts = last == std::string_view::npos ? trailingAts + run.size() : run.size() - 1 - last;
  }
  bool EndsInAt() const { return trailingAts > 0; }
  void DropAt() {
    --length;
    --trailingAts;
  }
};

}  // namespace

platform::Text StripCodes(std::string_view text) {
  platform::Text result(std::min(text.size(), platform::MaxTextLength), '\0');
  result.resize(StripCodesInto(text, result.data()));
  return result;
}

std::size_t StripCodesInto(std::string_view text, char* room) {
  FilledRoom out{room};
  WalkStripped(text, out);
  return out.length;
}

std::size_t StrippedLength(std::string_view text) {
  Count out;
  WalkStripped(text, out);
  return out.length;
}

}  // namespace kova::colourcodes
