#include "authoring/coded_line.h"

#include <algorithm>

namespace kova::authoring {

namespace {

constexpr std::string_view CodeMark = "@X";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The digits read as hex with a "$" allowed in front; nothing when they are not a number.
bool ReadDigits(std::string_view digits, std::uint8_t& attr) {
  if (!digits.empty() && digits.front() == '$') digits.remove_prefix(1);
  if (digits.empty()) return false;
  int value = 0;
  for (char c : digits) {
    const int v = HexValue(c);
    if (v < 0) return false;
    value = value * 16 + v;
  }
  attr = static_cast<std::uint8_t>(value);
  return true;
}

}  // namespace

std::vector<CodedPiece> SplitCodedLine(std::string_view line, std::uint8_t attr) {
  std::vector<CodedPiece> pieces;
  for (std::size_t i = 0; i < line.size();) {
    if (line.compare(i, CodeMark.size(), CodeMark) == 0) {
      const std::string_view digits = line.substr(i + CodeMark.size(), 2);
      std::uint8_t set = 0;
      const bool wellFormed = ReadDigits(digits, set);
      attr = set;
      pieces.push_back({CodedPiece::Kind::Code, line.substr(i, CodeMark.size() + digits.size()),
                        attr, wellFormed});
      i += CodeMark.size() + digits.size();
      continue;
    }
    // A lone "@" is text; the run goes on to the next mark.
    const std::size_t end = std::min(line.find(CodeMark, i + 1), line.size());
    pieces.push_back({CodedPiece::Kind::Text, line.substr(i, end - i), attr, true});
    i = end;
  }
  return pieces;
}

}  // namespace kova::authoring
