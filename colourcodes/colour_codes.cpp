#include "colourcodes/colour_codes.h"

#include <algorithm>

#include "platform/video.h"

namespace kova::colourcodes {

namespace {

constexpr std::string_view CodeMark = "@X";
constexpr int LastColumn = platform::ScreenColumns;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The digits after "@X" (0 to 2 characters) read as a hex number, with a leading "$"
// allowed: "1F" gives 0x1F, "$F" and a lone "F" give 0x0F; anything ill-formed gives 0.
std::int32_t CodeAttribute(std::string_view digits) {
  if (!digits.empty() && digits.front() == '$') digits.remove_prefix(1);
  if (digits.empty()) return 0;
  std::int32_t value = 0;
  for (char c : digits) {
    int v = HexValue(c);
    if (v < 0) return 0;
    value = value * 16 + v;
  }
  return value;
}

}  // namespace

CodedEnd WriteCoded(std::string_view text, int col, int row, std::uint8_t attr) {
  text = text.substr(0, platform::MaxTextLength);
  if (text.find(CodeMark) == std::string_view::npos) {
    // The common case: one write, cut at the row's end.
    if (col > LastColumn) return {col, attr};
    text = text.substr(0, static_cast<std::size_t>(LastColumn + 1 - col));
    platform::WriteAt(text, row, col, attr);
    return {col + static_cast<int>(text.size()), attr};
  }
  // The text between codes goes out a run at a time, cut at the row's end.
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, CodeMark.size(), CodeMark) == 0) {
      const std::string_view digits = text.substr(i + 2, 2);
      attr = static_cast<std::uint8_t>(CodeAttribute(digits) & 0xFF);
      i += 2 + digits.size();
      continue;
    }
    const std::size_t end = std::min(text.find(CodeMark, i), text.size());
    const std::string_view run = text.substr(i, end - i);
    if (col <= LastColumn) {
      platform::WriteAt(run.substr(0, static_cast<std::size_t>(LastColumn + 1 - col)), row, col,
                        attr);
    }
    col += static_cast<int>(run.size());
    i = end;
  }
  return {col > LastColumn + 1 ? LastColumn + 1 : col, attr};
}

platform::Text StripCodes(std::string_view text) {
  platform::Text result = platform::CutText(text);
  // Each pass starts again from the front, so "@@X12X34" loses both codes.
  for (std::size_t at; (at = result.find(CodeMark)) != platform::Text::npos;) result.erase(at, 4);
  return result;
}

}  // namespace kova::colourcodes
