// The open article, one 256-byte heap block per line.
#pragma once

#include <cstdint>
#include <string_view>

namespace kova::viewer {

constexpr std::uint16_t MaxLines = 10000;

// A line as the file has it, codes and control characters included, line end removed.
struct LineBuffer {
  std::uint8_t Length;
  char Chars[255];

  std::string_view Text() const { return {Chars, Length}; }
  void Store(std::string_view text);
};
static_assert(sizeof(LineBuffer) == 256);

// Entry n holds line n for n = 1 .. LineCount; entries above it are empty.
extern LineBuffer* LineStore[MaxLines + 1];

// A fresh block from the heap for entry `n`; a full heap ends the process (error 203).
LineBuffer& TakeLine(std::uint16_t n);
// Gives back the blocks of entries 1 .. `count` and empties those entries.
void ReleaseLines(std::uint16_t count);
// Gives back every block still taken: a fresh start for a process that runs the viewer
// again after it ended another way than Escape (the tests).
void ReleaseAllLines();

inline std::string_view LineText(std::uint16_t n) { return LineStore[n]->Text(); }

}  // namespace kova::viewer
