// The lines of one open article. Each line is charged 256 bytes against the heap, as a
// block of its own would be, so the free figure and the full-heap rule do not depend on
// how lines are kept. They are kept one of two ways:
// - read from the file: for an article in a regular file (an issue's file, or the memory
//   file an archive's entry is unpacked into), only where each line starts and how many
//   characters it keeps; the characters are read again, a window of the file at a time,
//   when they are asked for. A 10000-line article then costs some 114 KiB, whatever its
//   size.
// - in memory: for any other source, and for lines stored by StoreLine, the bytes
//   themselves, a length byte and the characters packed into large chunks that never
//   move, so an article costs about what its text does.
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
// A new chunk is started when the one being filled has no room for a line of 255; the
// window of a file is as large, or the file's size when that is smaller.
constexpr std::size_t ChunkBytes = 64 * 1024;
// The part of an article's file a store reading from it holds: some 500 lines of the usual
// length, so a run of line steps reads again every few hundred keys, at 32 kB resident.
constexpr std::size_t WindowBytes = 32 * 1024;

// Lines are numbered 1 .. MaxLines. A store owns its lines, their charges and the file it
// reads them from: what it still holds when it goes is given back, however the viewer that
// held it ended.
class LineStore {
 public:
  LineStore() = default;
  LineStore(const LineStore&) = delete;
  LineStore& operator=(const LineStore&) = delete;
  ~LineStore();

  // The lines stored from now on are read from the file `fd` is open on, from the offsets
  // CloseLine is given, when it is a regular file smaller than 4 GiB and the store holds
  // no line: the store keeps a descriptor of its own (the caller's stays the caller's) and
  // gives true. Otherwise, or when no room can be had for the window, it gives false and
  // keeps the lines in memory.
  bool ReadFromFile(int fd);

  // Stores line `n` in memory as the first 255 characters of `text`, codes and control
  // characters included; for a store that does not read from a file. The charge comes
  // first: a full heap ends the process (error 203) before anything of line n is stored. A
  // line stored again is charged anew and its old charge given back.
  void StoreLine(std::uint16_t n, std::string_view text);

  // The same for a reader that writes the characters in place: charges and stores line
  // `n` empty, and gives the room its characters go into. CloseLine then sets how many
  // were written and, for a store that reads from its file, where in the file they start:
  // the characters must be the file's bytes from there. The room is valid until the next
  // store.
  std::span<char, MaxLineLength> OpenLine(std::uint16_t n);
  void CloseLine(std::size_t length, std::uint64_t start = 0);

  // Line n as stored; empty for a line that is not held. The view is valid until the next
  // LineText call (a line read from the file is in the window, which the next line may
  // move) or until the store next holds no line.
  std::string_view LineText(std::uint16_t n) const {
    const std::uint32_t place = lineAt_ ? lineAt_[n] : 0;
    if (place == 0) return {};
    if (file_ >= 0) return FileLine(place - 1, lengthOf_[n]);
    const unsigned char* at = At(place);
    return {reinterpret_cast<const char*>(at + 1), *at};
  }

  // Gives back the charges of lines 1 .. `count`; once no line is held, the chunks, the
  // window and the file too.
  void ReleaseLines(std::uint16_t count);

  // What the store holds, for the tests and the bench.
  std::uint16_t LinesHeld() const { return linesHeld_; }
  std::size_t ChunksHeld() const { return chunks_.size(); }
  bool ReadsFromFile() const { return file_ >= 0; }
  // The bytes of its chunks, window and tables.
  std::size_t BytesHeld() const;
  // How often the window was filled from the file.
  std::size_t WindowReads() const { return windowReads_; }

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
  // The `length` characters at `start` of the file, the window moved onto them first when
  // they are not in it.
  std::string_view FileLine(std::uint32_t start, std::uint8_t length) const;
  void FillWindow(std::uint32_t start, std::uint8_t length) const;
  void CloseFile();

  // Line n starts at the place lineAt_[n] gives: in memory its length byte, then its
  // characters; in the file one more than its offset, with its length in lengthOf_[n]. The
  // tables are made with the first line and kept until the store goes.
  std::unique_ptr<std::uint32_t[]> lineAt_;
  std::unique_ptr<std::uint8_t[]> lengthOf_;
  std::uint16_t linesHeld_ = 0;
  // Chunks are only ever appended to, so a line's bytes stay where they were written.
  std::vector<std::unique_ptr<unsigned char[]>> chunks_;
  unsigned char* tail_ = nullptr;  // the next free byte of the last chunk
  unsigned char* chunkEnd_ = nullptr;
  // The line OpenLine stored last, for CloseLine.
  unsigned char* openLine_ = nullptr;
  std::uint16_t openNumber_ = 0;

  // The file the lines are read from; -1 while they are kept in memory.
  int file_ = -1;
  // The end of the furthest line's characters: no window reaches past it.
  std::uint32_t textEnd_ = 0;
  // The window: windowBytes_ of room (a line being loaded is read into its start), holding
  // the file's bytes from windowStart_, of which the first windowRead_ could be read. The
  // window is a cache of the file, filled by the const LineText.
  std::unique_ptr<char[]> window_;
  std::uint32_t windowBytes_ = 0;
  mutable std::uint32_t windowStart_ = 0;
  mutable std::uint32_t windowSpan_ = 0;  // 0 while the window holds nothing
  mutable std::uint32_t windowRead_ = 0;
  mutable std::size_t windowReads_ = 0;
};

}  // namespace kova::viewer
