#include "colourcodes/colour_codes.h"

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

platform::Text StripCodes(std::string_view text) {
  text = text.substr(0, platform::MaxTextLength);
  platform::Text result;
  result.reserve(text.size());
  CodedLine line(text, 0);
  for (CodedPiece piece; line.Next(piece);) {
    if (piece.kind != CodedPiece::Kind::Text) continue;
    if (!result.empty() && result.back() == '@' && piece.text.front() == 'X') {
      // A code taken out joined an "@" kept to the "X" after it: that is a code too, and it
      // takes the two characters after its "X", which may be part of the next code, so the
      // rest is read again from there. "@@X12X34" loses both codes.
      result.pop_back();
      const auto at = static_cast<std::size_t>(piece.text.data() - text.data());
      line = CodedLine(text.substr(at + 3 < text.size() ? at + 3 : text.size()), 0);
      continue;
    }
    result += piece.text;
  }
  return result;
}

}  // namespace kova::colourcodes
