// How each scroll command moves TopLine, the line just above the first text row, on a page
// of R text rows (the screen's rows but the message line). All arithmetic is signed:
// LineCount - R and LineCount - (R + 1) are negative for short articles.
#pragma once

#include <cstdint>

namespace kova::viewer {

using LineNumber = std::int32_t;

struct PageRules {
  // R: the text rows of the page, and the page step.
  LineNumber rows = 24;

  LineNumber LineUp(LineNumber top, LineNumber) const { return top > 1 ? top - 1 : top; }

  LineNumber LineDown(LineNumber top, LineNumber count) const {
    return top + 1 < count - rows ? top + 1 : top;
  }

  LineNumber PageUp(LineNumber top, LineNumber) const { return top > rows ? top - rows : 1; }

  // The page step is R lines, one less than the R + 1 the end bound uses.
  LineNumber PageDown(LineNumber top, LineNumber count) const {
    if (top + rows < count - rows) return top + rows;
    return Bottom(top, count);
  }

  LineNumber Top(LineNumber, LineNumber) const { return 1; }

  LineNumber Bottom(LineNumber top, LineNumber count) const {
    return count > rows ? count - (rows + 1) : top;
  }
};

// The rules of the 25-row screen, whose page has 24 text rows.
inline LineNumber LineUp(LineNumber top, LineNumber count) {
  return PageRules{}.LineUp(top, count);
}
inline LineNumber LineDown(LineNumber top, LineNumber count) {
  return PageRules{}.LineDown(top, count);
}
inline LineNumber PageUp(LineNumber top, LineNumber count) {
  return PageRules{}.PageUp(top, count);
}
inline LineNumber PageDown(LineNumber top, LineNumber count) {
  return PageRules{}.PageDown(top, count);
}
inline LineNumber Top(LineNumber top, LineNumber count) { return PageRules{}.Top(top, count); }
inline LineNumber Bottom(LineNumber top, LineNumber count) {
  return PageRules{}.Bottom(top, count);
}

}  // namespace kova::viewer
