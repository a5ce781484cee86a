#include "platform/terminal/terminal_replies.h"

#include <cstddef>

namespace kova::platform::terminal {

bool FindCursorReport(std::string_view text, int& row, int& col) {
  // Each "ESC [" is a candidate: a key typed before the answer may leave one (an arrow
  // key, or an escape sequence cut short by the answer's own ESC) that is no answer.
  for (std::size_t at = text.find("\x1b["); at != std::string_view::npos;
       at = text.find("\x1b[", at + 1)) {
    std::size_t i = at + 2;
    // At most five digits, so no value can overflow; a longer run is no answer.
    auto number = [&](int& value) {
      std::size_t first = i;
      value = 0;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - first < 5) {
        value = value * 10 + (text[i++] - '0');
      }
      return i > first;
    };
    int r = 0, c = 0;
    if (number(r) && i < text.size() && text[i++] == ';' && number(c) && i < text.size() &&
        text[i] == 'R' && r > 0 && c > 0) {
      row = r;
      col = c;
      return true;
    }
  }
  return false;
}

bool FindDeviceAttributes(std::string_view text) {
  for (std::size_t at = text.find("\x1b[?"); at != std::string_view::npos;
       at = text.find("\x1b[?", at + 1)) {
    std::size_t i = at + 3;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == ';')) ++i;
    if (i < text.size() && text[i] == 'c' && i > at + 3) return true;
  }
  return false;
}

}  // namespace kova::platform::terminal
