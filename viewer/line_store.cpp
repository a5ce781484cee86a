#include "viewer/line_store.h"

#include <cstring>
#include <new>

#include "platform/heap.h"
#include "platform/process_end.h"

namespace kova::viewer {

static_assert(MaxLineLength + 1 == platform::LineBlockBytes,
              "a line is charged what a length byte and 255 characters take");
static_assert(MaxLineLength <= UINT8_MAX, "the length is kept in one byte");
static_assert((MaxLines / (ChunkBytes / platform::LineBlockBytes) + 1) * ChunkBytes < UINT32_MAX,
              "every line's place fits 32 bits");

LineStore::~LineStore() { ReleaseLines(MaxLines); }

// Room for a whole line at the tail, in a new chunk when the last one is too full.
void LineStore::MakeRoom() {
  if (chunkEnd_ - tail_ >= static_cast<std::ptrdiff_t>(platform::LineBlockBytes)) return;
  std::unique_ptr<unsigned char[]> chunk(new (std::nothrow) unsigned char[ChunkBytes]);
  if (chunk == nullptr) platform::RunTimeError(203, "LineStore (no memory)");
  tail_ = chunk.get();
  chunkEnd_ = tail_ + ChunkBytes;
  chunks_.push_back(std::move(chunk));
}

std::span<char, MaxLineLength> LineStore::OpenLine(std::uint16_t n) {
  platform::HeapCharge(platform::LineBlockBytes);
  if (lineAt_ == nullptr) {
    lineAt_.reset(new (std::nothrow) std::uint32_t[MaxLines + 1]());
    if (lineAt_ == nullptr) platform::RunTimeError(203, "LineStore (no memory)");
  }
  MakeRoom();
  if (lineAt_[n] != 0) {
    platform::HeapRefund(platform::LineBlockBytes);
  } else {
    ++linesHeld_;
  }
  lineAt_[n] = PlaceOfTail();
  openLine_ = tail_;
  *tail_++ = 0;
  return std::span<char, MaxLineLength>(reinterpret_cast<char*>(tail_), MaxLineLength);
}

void LineStore::CloseLine(std::size_t length) {
  if (openLine_ == nullptr) return;
  if (length > MaxLineLength) length = MaxLineLength;
  *openLine_ = static_cast<unsigned char>(length);
  tail_ += length;
  openLine_ = nullptr;
}

void LineStore::StoreLine(std::uint16_t n, std::string_view text) {
  const std::span<char, MaxLineLength> room = OpenLine(n);
  const std::size_t length = text.size() < MaxLineLength ? text.size() : MaxLineLength;
  std::memcpy(room.data(), text.data(), length);
  CloseLine(length);
}

void LineStore::ReleaseLines(std::uint16_t count) {
  if (linesHeld_ == 0) return;
  if (count > MaxLines) count = MaxLines;
  for (std::uint16_t n = 1; n <= count; ++n) {
    if (lineAt_[n] == 0) continue;
    platform::HeapRefund(platform::LineBlockBytes);
    lineAt_[n] = 0;
    --linesHeld_;
  }
  if (linesHeld_ != 0) return;
  chunks_.clear();
  tail_ = chunkEnd_ = openLine_ = nullptr;
}

}  // namespace kova::viewer
