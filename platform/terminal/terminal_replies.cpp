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

namespace {

// Whether `text` holds "ESC [ ?", one or more of `body`'s characters, then `final`.
bool FindPrivateAnswer(std::string_view text, std::string_view body, char final) {
  for (std::size_t at = text.find("\x1b[?"); at != std::string_view::npos;
       at = text.find("\x1b[?", at + 1)) {
    std::size_t i = at + 3;
    while (i < text.size() && body.find(text[i]) != std::string_view::npos) ++i;
    if (i < text.size() && text[i] == final && i > at + 3) return true;
  }
  return false;
}

}  // namespace

bool FindDeviceAttributes(std::string_view text) {
  return FindPrivateAnswer(text, "0123456789;", 'c');
}

bool FindKeyboardFlags(std::string_view text) { return FindPrivateAnswer(text, "0123456789", 'u'); }

}  // namespace kova::platform::terminal
