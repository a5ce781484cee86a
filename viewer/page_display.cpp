#include "viewer/page_display.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "colourcodes/colour_codes.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "session/session.h"
#include "viewer/line_store.h"

namespace kova::viewer {

namespace {

constexpr std::size_t Width = platform::ScreenColumns;
constexpr std::size_t PositionWidth = 20;

void PaintBlankRow(int row) { platform::FillAt(Width, ' ', row, 1, DefaultAttr); }

// Characters put one after another into a text of at most 255, cut there as a stored text
// is; the page's rows and the message line are built in one without the heap.
class BoundedText {
 public:
  void Append(std::string_view text) {
    const std::size_t n = std::min(text.size(), room_.size() - length_);
    text.copy(room_.data() + length_, n);
    length_ += n;
  }
  void Append(std::size_t count, char c) {
    const std::size_t n = std::min(count, room_.size() - length_);
    std::fill_n(room_.data() + length_, n, c);
    length_ += n;
  }
  void AppendNumber(std::int64_t value) {
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    Append(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
  }
  std::size_t Size() const { return length_; }
  void DropFront(std::size_t count) {
    std::copy(room_.begin() + static_cast<std::ptrdiff_t>(count),
              room_.begin() + static_cast<std::ptrdiff_t>(length_), room_.begin());
    length_ -= count;
  }
  std::string_view View() const { return {room_.data(), length_}; }

 private:
  std::array<char, platform::MaxTextLength> room_;
  std::size_t length_ = 0;
};

void PaintHitRow(int row, std::string_view line) {
  std::array<char, platform::MaxTextLength> plain;
  const std::size_t length = colourcodes::StripCodesInto(line, plain.data());
  const std::size_t shown = std::min(length, Width);
  platform::WriteAt(std::string_view(plain.data(), shown), row, 1, HitAttr);
  if (shown < Width)
    platform::FillAt(static_cast<std::uint16_t>(Width - shown), ' ', row,
                     static_cast<int>(shown) + 1, HitAttr);
}

void PaintCodedRow(int row, std::string_view line) {
  // The blanks after the line take the attribute in force at its end, so a line whose
  // last code sets a background ends in a band of that colour.
  const std::size_t visible = colourcodes::StrippedLength(line);
  BoundedText text;
  text.Append(line);
  if (visible < Width) text.Append(Width - visible, ' ');
  const colourcodes::CodedEnd end = colourcodes::WriteCoded(text.View(), 1, row, DefaultAttr);
  // An incomplete code at the end eats blanks, and a long coded line leaves no room for
  // them in a text: what is left of the row is still painted.
  if (end.col <= static_cast<int>(Width)) {
    platform::FillAt(static_cast<std::uint16_t>(static_cast<int>(Width) + 1 - end.col), ' ', row,
                     end.col, end.attr);
  }
}

// Row `row` of the page: line TopLine + row, the hit line in its colours, or a blank.
void PaintRow(const ViewerState& state, int row) {
  const std::int64_t n = std::int64_t{state.TopLine} + row;
  if (n < 1 || n > state.LineCount) {
    PaintBlankRow(row);
  } else if (n == state.HitLine) {
    PaintHitRow(row, state.Article.LineText(static_cast<std::uint16_t>(n)));
  } else {
    PaintCodedRow(row, state.Article.LineText(static_cast<std::uint16_t>(n)));
  }
}

// 1 or -1 when the page only moved that line since the last paint, which is still on the
// screen untouched: same article, hit and height, no row of the page written since. 0:
// the page is painted whole.
int LineStep(const ViewerState& state, int rows) {
  const PaintedPage& last = state.Painted;
  if (last.generation == 0 || last.rows != rows || last.hitLine != state.HitLine ||
      last.lineCount != state.LineCount)
    return 0;
  const std::int32_t step = state.TopLine - last.topLine;
  if (step != 1 && step != -1) return 0;
  const platform::Frame frame = platform::CurrentConsole().View();
  if (frame.rows != rows + 1 || frame.rowStamps.size() < static_cast<std::size_t>(rows)) return 0;
  for (int row = 1; row <= rows; ++row)
    if (frame.rowStamps[static_cast<std::size_t>(row - 1)] > last.generation) return 0;
  return static_cast<int>(step);
}

}  // namespace

int PageRows() { return platform::ScreenRows() - 1; }

void PaintPage(ViewerState& state) {
  platform::HideMouse();
  const int rows = PageRows();
  const int step = LineStep(state, rows);
  if (step == 0) {
    for (int row = 1; row <= rows; ++row) PaintRow(state, row);
  } else {
    platform::ShiftRows(1, rows, step);
    PaintRow(state, step > 0 ? rows : 1);
  }
  platform::ShowMouse();
  state.Painted = {state.TopLine, state.HitLine, state.LineCount, rows,
                   platform::CurrentConsole().VideoGeneration()};
}

void ShowPosition(ViewerState& state) {
  const std::int32_t count = state.LineCount;
  const PageRules rules = CurrentPageRules();
  const bool longerThanPage = count > rules.rows;
  // The first line shown, of all the lines; the field keeps 20 columns, so a five-digit
  // count takes one of the three leading blanks.
  BoundedText position;
  if (longerThanPage) {
    position.Append("   Line ");
    position.AppendNumber(std::int64_t{state.TopLine} + 1);
    position.Append(" of ");
    position.AppendNumber(count);
    if (position.Size() > PositionWidth)
      position.DropFront(std::min<std::size_t>(position.Size() - PositionWidth, 3));
  }
  state.PositionText.assign(position.View());

  // The end test comes first: it holds only for an article longer than the page, whose
  // last line is then on row R.
  std::string_view marker;
  if (longerThanPage && state.TopLine == rules.LastTop(count))
    marker = "  ^* End of file ^*";
  else if (state.TopLine == 0)
    marker = "  ^* Top of file ^*";

  BoundedText line;
  line.Append(state.CommandBar);
  if (position.Size() < PositionWidth) line.Append(PositionWidth - position.Size(), ' ');
  line.Append(position.View());
  line.Append(marker);
  state.Run->Message.Set(line.View());
  state.Run->Message.ToBottom();
  state.Run->Message.Paint();
}

}  // namespace kova::viewer
