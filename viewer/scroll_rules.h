// How each scroll command moves TopLine, the line just above the first text row, on a page
// of R text rows (the screen's rows but the message line). Row r shows line TopLine + r, so
// TopLine runs from 0 (row 1 shows line 1) to LastTop (row R shows the last line): every
// line of the article can be brought into view. Arithmetic is signed: LineCount - R is
// negative for an article shorter than the page, which then shows whole and never moves.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kova::viewer {

using LineNumber = std::int32_t;

struct PageRules {
  // R: the text rows of the page, and the page step.
  LineNumber rows = 24;

  // The highest TopLine: the one that puts the last line on row R.
  LineNumber LastTop(LineNumber count) const { return std::max<LineNumber>(0, count - rows); }

  // TopLine held to this page's bounds, after the page has changed its height: a grown
  // window shows more of the article's end instead of blank rows below it.
  LineNumber Hold(LineNumber top, LineNumber count) const {
    return std::clamp<LineNumber>(top, 0, LastTop(count));
  }

  LineNumber LineUp(LineNumber top, LineNumber) const { return top > 0 ? top - 1 : top; }

  LineNumber LineDown(LineNumber top, LineNumber count) const {
    return top + rows < count ? top + 1 : top;
  }

  LineNumber PageUp(LineNumber top, LineNumber) const { return top > rows ? top - rows : 0; }

  LineNumber PageDown(LineNumber top, LineNumber count) const {
    return std::min(top + rows, LastTop(count));
  }

  LineNumber Top(LineNumber, LineNumber) const { return 0; }

  LineNumber Bottom(LineNumber, LineNumber count) const { return LastTop(count); }

  // A search hit on line `hit` goes to row 1, or onto the last page when it is near the end.
  LineNumber ForHit(LineNumber hit, LineNumber count) const {
    return std::min(hit - 1, LastTop(count));
  }
};

}  // namespace kova::viewer
