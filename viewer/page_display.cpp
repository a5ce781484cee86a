#include "viewer/page_display.h"

#include <algorithm>
#include <string>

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

void PaintHitRow(int row, std::string_view line) {
  platform::Text plain = colourcodes::StripCodes(line);
  plain.resize(Width, ' ');
  platform::WriteAt(plain, row, 1, HitAttr);
}

void PaintCodedRow(int row, std::string_view line) {
  // The blanks after the line take the attribute in force at its end, so a line whose
  // last code sets a background ends in a band of that colour.
  const std::size_t visible = colourcodes::StripCodes(line).size();
  platform::Text text(line);
  if (visible < Width) text.append(Width - visible, ' ');
  const colourcodes::CodedEnd end =
      colourcodes::WriteCoded(platform::CutText(text), 1, row, DefaultAttr);
  // An incomplete code at the end eats blanks, and a long coded line leaves no room for
  // them in a text: what is left of the row is still painted.
  if (end.col <= static_cast<int>(Width)) {
    platform::FillAt(static_cast<std::uint16_t>(static_cast<int>(Width) + 1 - end.col), ' ', row,
                     end.col, end.attr);
  }
}

}  // namespace

int PageRows() { return platform::ScreenRows() - 1; }

void PaintPage(const ViewerState& state) {
  platform::HideMouse();
  const int rows = PageRows();
  for (int row = 1; row <= rows; ++row) {
    const std::int64_t n = std::int64_t{state.TopLine} + row;
    if (n < 1 || n > state.LineCount) {
      PaintBlankRow(row);
    } else if (n == state.HitLine) {
      PaintHitRow(row, state.Article.LineText(static_cast<std::uint16_t>(n)));
    } else {
      PaintCodedRow(row, state.Article.LineText(static_cast<std::uint16_t>(n)));
    }
  }
  platform::ShowMouse();
}

void ShowPosition(ViewerState& state) {
  const std::int32_t count = state.LineCount;
  const PageRules rules = CurrentPageRules();
  const bool longerThanPage = count > rules.rows;
  // The first line shown, of all the lines; the field keeps 20 columns, so a five-digit
  // count takes one of the three leading blanks.
  state.PositionText.clear();
  if (longerThanPage) {
    state.PositionText =
        "   Line " + std::to_string(state.TopLine + 1) + " of " + std::to_string(count);
    if (state.PositionText.size() > PositionWidth)
      state.PositionText.erase(0,
                               std::min<std::size_t>(state.PositionText.size() - PositionWidth, 3));
  }

  // The end test comes first: it holds only for an article longer than the page, whose
  // last line is then on row R.
  std::string_view marker;
  if (longerThanPage && state.TopLine == rules.LastTop(count))
    marker = "  ^* End of file ^*";
  else if (state.TopLine == 0)
    marker = "  ^* Top of file ^*";

  platform::Text line = state.CommandBar;
  if (state.PositionText.size() < PositionWidth)
    line.append(PositionWidth - state.PositionText.size(), ' ');
  line += state.PositionText;
  line += marker;
  state.Run->Message.Set(line);
  state.Run->Message.ToBottom();
  state.Run->Message.Paint();
}

}  // namespace kova::viewer
