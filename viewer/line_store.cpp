#include "viewer/line_store.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/heap.h"
#include "platform/process_end.h"

namespace kova::viewer {

namespace {

static_assert(MaxLineLength + 1 == platform::LineBlockBytes,
              "a line is charged what a length byte and 255 characters take");
static_assert(MaxLineLength <= UINT8_MAX, "the length is kept in one byte");

// Line n starts at lineAt[n]: its length byte, then its characters. Null: not held.
unsigned char* lineAt[MaxLines + 1];
std::uint16_t linesHeld = 0;

// Chunks are only ever appended to, so a line's bytes stay where they were written.
std::vector<unsigned char*> chunks;
unsigned char* tail = nullptr;  // the next free byte of the last chunk
unsigned char* chunkEnd = nullptr;

// The line OpenLine stored last, for CloseLine.
unsigned char* openLine = nullptr;

// Room for a whole line at the tail, in a new chunk when the last one is too full.
void MakeRoom() {
  if (chunkEnd - tail >= static_cast<std::ptrdiff_t>(platform::LineBlockBytes)) return;
  auto* chunk = static_cast<unsigned char*>(std::malloc(ChunkBytes));
  if (chunk == nullptr) platform::RunTimeError(203, "LineStore (no memory)");
  chunks.push_back(chunk);
  tail = chunk;
  chunkEnd = chunk + ChunkBytes;
}

void FreeChunks() {
  for (unsigned char* chunk : chunks) std::free(chunk);
  chunks.clear();
  tail = chunkEnd = openLine = nullptr;
}

}  // namespace

std::span<char, MaxLineLength> OpenLine(std::uint16_t n) {
  platform::HeapCharge(platform::LineBlockBytes);
  MakeRoom();
  if (lineAt[n] != nullptr) {
    platform::HeapRefund(platform::LineBlockBytes);
  } else {
    ++linesHeld;
  }
  openLine = lineAt[n] = tail;
  *tail++ = 0;
  return std::span<char, MaxLineLength>(reinterpret_cast<char*>(tail), MaxLineLength);
}

void CloseLine(std::size_t length) {
  if (openLine == nullptr) return;
  if (length > MaxLineLength) length = MaxLineLength;
  *openLine = static_cast<unsigned char>(length);
  tail += length;
  openLine = nullptr;
}

void StoreLine(std::uint16_t n, std::string_view text) {
  const std::span<char, MaxLineLength> room = OpenLine(n);
  const std::size_t length = text.size() < MaxLineLength ? text.size() : MaxLineLength;
  std::memcpy(room.data(), text.data(), length);
  CloseLine(length);
}

std::string_view LineText(std::uint16_t n) {
  const unsigned char* at = lineAt[n];
  if (at == nullptr) return {};
  return {reinterpret_cast<const char*>(at + 1), *at};
}

void ReleaseLines(std::uint16_t count) {
  if (count > MaxLines) count = MaxLines;
  for (std::uint16_t n = 1; n <= count; ++n) {
    if (lineAt[n] == nullptr) continue;
    platform::HeapRefund(platform::LineBlockBytes);
    lineAt[n] = nullptr;
    --linesHeld;
  }
  if (linesHeld == 0) FreeChunks();
}

void ReleaseAllLines() { ReleaseLines(MaxLines); }

std::uint16_t LinesHeld() { return linesHeld; }
std::size_t ChunksHeld() { return chunks.size(); }

}  // namespace kova::viewer
