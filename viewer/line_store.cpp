#include "viewer/line_store.h"

#include <cstring>

#include "platform/heap.h"

namespace kova::viewer {

LineBuffer* LineStore[MaxLines + 1];

void LineBuffer::Store(std::string_view text) {
  const std::size_t n = text.size() < sizeof Chars ? text.size() : sizeof Chars;
  std::memcpy(Chars, text.data(), n);
  Length = static_cast<std::uint8_t>(n);
}

LineBuffer& TakeLine(std::uint16_t n) {
  static_assert(sizeof(LineBuffer) == platform::LineBlockBytes);
  LineStore[n] = static_cast<LineBuffer*>(platform::HeapTake(platform::LineBlockBytes));
  return *LineStore[n];
}

void ReleaseLines(std::uint16_t count) {
  for (std::uint16_t n = 1; n <= count; ++n) {
    platform::HeapGive(LineStore[n], platform::LineBlockBytes);
    LineStore[n] = nullptr;
  }
}

void ReleaseAllLines() { ReleaseLines(MaxLines); }

}  // namespace kova::viewer
