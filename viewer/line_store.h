// The lines of one open article. Each line is charged 256 bytes against the heap, as a
// block of its own would be, so the free figure and the full-heap rule do not depend on
// how lines are kept; the bytes themselves are packed, a length byte and the characters,
// into large chunks that never move, so a 10000-line article costs about what its text
// does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace kova::viewer {

constexpr std::uint16_t MaxLines = 10000;
constexpr std::size_t MaxLineLength = 255;
// A new chunk is started when the one being filled has no room for a line of 255.
constexpr std::size_t ChunkBytes = 64 * 1024;

// Lines are numbered 1 .. MaxLines. A store owns its lines and their charges: what it
// still holds when it goes is given back, however the viewer that held it ended.
class LineStore {
 public:
  LineStore() = default;
  LineStore(const LineStore&) = delete;
  LineStore& operator=(const LineStore&) = delete;
  ~LineStore();

  // Stores line `n` as the first 255 characters of `text`, codes and control characters
  // included. The charge comes first: a full heap ends the process (error 203) before
  // anything of line n is stored. A line stored again is charged anew and its old charge
  // given back.
  void StoreLine(std::uint16_t n, std::string_view text);

  // The same for a reader that writes the characters in place: charges and stores line
  // `n` empty, and gives the room its characters go into. CloseLine then sets how many
  // were written. The room is valid until the next store.
  std::span<char, MaxLineLength> OpenLine(std::uint16_t n);
  void CloseLine(std::size_t length);

  // Line n as stored; empty for a line that is not held. The view stays valid until the
  // store next holds no line.
  std::string_view LineText(std::uint16_t n) const {
    const std::uint32_t place = lineAt_ ? lineAt_[n] : 0;
    if (place == 0) return {};
    const unsigned char* at = At(place);
    return {reinterpret_cast<const char*>(at + 1), *at};
  }

  // Gives back the charges of lines 1 .. `count`; once no line is held, the chunks too.
  void ReleaseLines(std::uint16_t count);

  // What the store holds, for the tests.
  std::uint16_t LinesHeld() const { return linesHeld_; }
  std::size_t ChunksHeld() const { return chunks_.size(); }

 private:
  void MakeRoom();
  // Where a line is: one more than its chunk's number times ChunkBytes plus its offset in
  // the chunk, so that a table entry takes 32 bits, not a pointer's 64; 0 is no line.
  std::uint32_t PlaceOfTail() const {
    const std::size_t chunk = chunks_.size() - 1;
    return static_cast<std::uint32_t>(chunk * ChunkBytes +
                                      static_cast<std::size_t>(tail_ - chunks_[chunk].get()) + 1);
  }
  const unsigned char* At(std::uint32_t place) const {
    return chunks_[(place - 1) / ChunkBytes].get() + (place - 1) % ChunkBytes;
  }

  // Line n starts at the place lineAt_[n] gives: its length byte, then its characters. The
  // table is made with the first line and kept until the store goes.
  std::unique_ptr<std::uint32_t[]> lineAt_;
  std::uint16_t linesHeld_ = 0;
  // Chunks are only ever appended to, so a line's bytes stay where they were written.
  std::vector<std::unique_ptr<unsigned char[]>> chunks_;
  unsigned char* tail_ = nullptr;  // the next free byte of the last chunk
  unsigned char* chunkEnd_ = nullptr;
  // The line OpenLine stored last, for CloseLine.
  unsigned char* openLine_ = nullptr;
};

}  // namespace kova::viewer
