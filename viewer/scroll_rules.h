// How each scroll command moves TopLine, the line just above the first text row. All
// arithmetic is signed: LineCount - 24 and LineCount - 25 are negative for short articles.
#pragma once

#include <cstdint>

namespace kova::viewer {

using LineNumber = std::int32_t;

constexpr LineNumber PageStep = 24;

inline LineNumber LineUp(LineNumber top, LineNumber) { return top > 1 ? top - 1 : top; }

inline LineNumber LineDown(LineNumber top, LineNumber count) {
  return top + 1 < count - 24 ? top + 1 : top;
}

inline LineNumber PageUp(LineNumber top, LineNumber) { return top > PageStep ? top - PageStep : 1; }

// The page step is 24 lines, one less than the 25 the end bound uses.
inline LineNumber PageDown(LineNumber top, LineNumber count) {
  if (top + PageStep < count - 24) return top + PageStep;
  return count > 24 ? count - 25 : top;
}

inline LineNumber Top(LineNumber, LineNumber) { return 1; }

inline LineNumber Bottom(LineNumber top, LineNumber count) { return count > 24 ? count - 25 : top; }

}  // namespace kova::viewer
