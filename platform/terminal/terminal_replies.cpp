#include "platform/terminal/terminal_replies.h"

#include <cstddef>

namespace kova::platform::terminal {

bool FindCursorReport(std::string_view text, int& row, int& col) {
  for (std::size_t at = text.find("\x1b["); at != std::string_view::npos;
       at = text.find("\x1b[", at + 1)) {
    std::size_t i = at + 2;
    auto number = [&](int& value) {
      std::size_t first = i;
      value = 0;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - first < 5) {
        value = value * 10 + (text[i++] - '0');
      }
      return i > first;
    };
    if (number(row) && i < text.size() && text[i++] == ';' && number(col) &&
        i < text.size() && text[i] == 'R' && row > 0 && col > 0) {
      return true;
    }
  }
  return false;
}

}  // namespace kova::platform::terminal
