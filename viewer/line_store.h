// The open article. Each line is charged 256 bytes against the heap, as a block of its own
// would be, so the free figure and the full-heap rule do not depend on how lines are kept;
// the bytes themselves are packed, a length byte and the characters, into large chunks
// that never move, so a 10000-line article costs about what its text does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kova::viewer {

constexpr std::uint16_t MaxLines = 10000;
constexpr std::size_t MaxLineLength = 255;
// A new chunk is started when the one being filled has no room for a line of 255.
constexpr std::size_t ChunkBytes = 64 * 1024;

// Stores line `n` (1 .. MaxLines) as the first 255 characters of `text`, codes and control
// characters included. The charge comes first: a full heap ends the process (error 203)
// before anything of line n is stored. A line stored again is charged anew and its old
// charge given back.
void StoreLine(std::uint16_t n, std::string_view text);

// The same for a reader that writes the characters in place: charges and stores line `n`
// empty, and gives the room its characters go into. CloseLine then sets how many were
// written. The room is valid until the next store.
std::span<char, MaxLineLength> OpenLine(std::uint16_t n);
void CloseLine(std::size_t length);

// Line n as stored; empty for a line that is not held. The view stays valid until the
// store next holds no line.
std::string_view LineText(std::uint16_t n);

// Gives back the charges of lines 1 .. `count`; once no line is held, the chunks too.
void ReleaseLines(std::uint16_t count);
// Gives back every line still held: a fresh start for a process that runs the viewer
// again after it ended another way than Escape (the tests).
void ReleaseAllLines();

// What the store holds, for the tests.
std::uint16_t LinesHeld();
std::size_t ChunksHeld();

}  // namespace kova::viewer
