// The one reading of "@X" colour codes: a coded line split into runs of visible text, each
// in its attribute, and the codes between them. Writing, stripping, the exports and the
// checker all walk these pieces. The walk allocates nothing and is inline, as every page
// row is painted through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace kova::colourcodes {

inline constexpr std::string_view CodeMark = "@X";

struct CodedPiece {
  enum class Kind : std::uint8_t { Text, Code };
  Kind kind;
  // Text: the visible characters, never holding an "@X". Code: the "@X" and the digits
  // taken after it.
  std::string_view text;
  // Text: the attribute it is shown in. Code: the attribute it sets.
  std::uint8_t attr;
  // Codes only: false when the digits are not a number, so what follows is black on black.
  bool wellFormed;
};

class CodedLineIterator;

// The pieces of a line in order, starting in a given attribute. A code is "@X" and the two
// characters after it, whatever they are, or what the line still has; they read as hex
// with a "$" allowed in front ("1F", "$F", a lone "F"), and anything else sets 0. A lone
// "@" and a lower-case "x" are text. The line is taken whole: bounding it is the caller's.
//
//   for (const CodedPiece& piece : CodedLine(line, attr)) ...
//   CodedLine walk(line, attr);  for (CodedPiece piece; walk.Next(piece);) ...
class CodedLine {
 public:
  constexpr CodedLine(std::string_view line, std::uint8_t attr) : line_(line), attr_(attr) {}

  // The next piece; false, leaving `piece` as it was, at the line's end. Forced inline:
  // the compiler would call it, and two calls cost a plain page row a tenth of its time.
  [[gnu::always_inline]] constexpr bool Next(CodedPiece& piece) {
    if (at_ >= line_.size()) return false;
    if (line_[at_] == '@' && at_ + 1 < line_.size() && line_[at_ + 1] == 'X') {
      const std::string_view digits = line_.substr(at_ + CodeMark.size(), 2);
      bool wellFormed = false;
      attr_ = CodeAttribute(digits, wellFormed);
      const std::size_t length = CodeMark.size() + digits.size();
      piece = {CodedPiece::Kind::Code, line_.substr(at_, length), attr_, wellFormed};
      at_ += length;
      return true;
    }
    // The run goes on to the next mark (not here, as that was just looked at).
    std::size_t end = line_.find(CodeMark, at_);
    if (end > line_.size()) end = line_.size();
    piece = {CodedPiece::Kind::Text, line_.substr(at_, end - at_), attr_, true};
    at_ = end;
    return true;
  }

  // The attribute in force after the pieces taken so far.
  constexpr std::uint8_t Attr() const { return attr_; }

  // The pieces for a range-for.
  CodedLineIterator begin() const;
  std::default_sentinel_t end() const { return {}; }

 private:
  static constexpr int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  }

  static constexpr std::uint8_t CodeAttribute(std::string_view digits, bool& wellFormed) {
    if (!digits.empty() && digits.front() == '$') digits.remove_prefix(1);
    if (digits.empty()) return 0;
    int value = 0;
    for (char c : digits) {
      const int v = HexValue(c);
      if (v < 0) return 0;
      value = value * 16 + v;
    }
    wellFormed = true;
    return static_cast<std::uint8_t>(value);
  }

  std::string_view line_;
  std::size_t at_ = 0;
  std::uint8_t attr_;
};

class CodedLineIterator {
 public:
  using value_type = CodedPiece;
  using difference_type = std::ptrdiff_t;

  CodedLineIterator() = default;
  explicit CodedLineIterator(const CodedLine& walk) : walk_(walk) { ++*this; }
  const CodedPiece& operator*() const { return piece_; }
  const CodedPiece* operator->() const { return &piece_; }
  CodedLineIterator& operator++() {
    more_ = walk_.Next(piece_);
    return *this;
  }
  void operator++(int) { ++*this; }
  bool operator==(std::default_sentinel_t) const { return !more_; }

 private:
  CodedLine walk_{{}, 0};
  CodedPiece piece_{};
  bool more_ = false;
};

static_assert(std::input_iterator<CodedLineIterator>);

inline CodedLineIterator CodedLine::begin() const { return CodedLineIterator(*this); }

}  // namespace kova::colourcodes
