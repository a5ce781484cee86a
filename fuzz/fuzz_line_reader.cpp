// Arbitrary bytes through the text-file line reader, from memory and from a descriptor
// whose 8 KiB read buffer ends at a point the input chooses.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/text_file.h"

using kova::fuzz::Require;
using kova::platform::TextFile;

namespace {

constexpr std::size_t ReadBufferBytes = 8192;  // TextFile's buffer
constexpr std::size_t MaxLine = 255;

// The lines by the reading rules, from a plain walk over the bytes: a CR ends a line and
// takes an LF right after it along, the first 255 characters are kept, 0x1A ends the text.
std::vector<std::string> ExpectedLines(std::string_view bytes) {
  std::string_view text = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = std::min(text.find('\r', at), text.size());
    lines.emplace_back(text.substr(at, std::min(end - at, MaxLine)));
    at = end + 1;
    if (at < text.size() && text[at] == '\n') ++at;
  }
  return lines;
}

// The next line by ReadLine, or by ReadLineInto (the article loader's way) into a buffer
// whose byte after the 255 must stay as it was.
std::string NextLine(TextFile& file, bool into) {
  if (!into) return file.ReadLine();
  char chars[MaxLine + 1];
  chars[MaxLine] = '\x5A';
  const std::size_t length = file.ReadLineInto(std::span<char, MaxLine>(chars, MaxLine));
  Require(chars[MaxLine] == '\x5A', "ReadLineInto wrote past the 255 characters");
  Require(length <= MaxLine, "ReadLineInto gave a length over 255");
  return std::string(chars, length);
}

// Every line while the file is not at its end; a line read there takes at least one
// byte, so more than `byteCount` lines means the loop would never end.
std::vector<std::string> ReadAll(TextFile& file, std::size_t byteCount, bool into) {
  std::vector<std::string> lines;
  while (!file.AtEnd()) {
    Require(lines.size() <= byteCount, "reading makes no progress");
    std::string line = NextLine(file, into);
    Require(line.size() <= MaxLine, "line longer than 255");
    Require(line.find('\r') == std::string::npos, "line holds a CR");
    Require(line.find('\x1a') == std::string::npos, "line holds 0x1A");
    lines.push_back(std::move(line));
  }
  Require(NextLine(file, into).empty(), "a line read at the end is not empty");
  Require(file.AtEnd(), "the end did not stay the end");
  return lines;
}

// The same bytes behind a padding line chosen so that the read buffer's first fill ends
// `split` bytes into them.
std::vector<std::string> ReadThroughDescriptor(std::string_view bytes, std::size_t split,
                                               bool into) {
  const std::size_t padding = ReadBufferBytes - 2 - split;
  std::string file(padding, 'x');
  file += "\r\n";
  file += bytes;
  int fd = memfd_create("kova-fuzz-line", 0);
  Require(fd >= 0, "memfd_create");
  Require(write(fd, file.data(), file.size()) == static_cast<ssize_t>(file.size()), "write");
  Require(lseek(fd, 0, SEEK_SET) == 0, "lseek");
  TextFile reader;
  reader.Adopt(fd);
  std::vector<std::string> lines = ReadAll(reader, file.size(), into);
  reader.Close();
  Require(!lines.empty() && lines.front() == std::string(std::min(padding, MaxLine), 'x'),
          "padding line read wrongly");
  lines.erase(lines.begin());
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kova::fuzz::StartHeadlessPlatform();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes = kova::fuzz::AsText(data, size);
  try {
    TextFile memory;
    memory.OpenBytes(bytes);
    std::vector<std::string> lines = ReadAll(memory, size, false);
    Require(lines == ExpectedLines(bytes), "lines differ from the reading rules");
    TextFile memoryInto;
    memoryInto.OpenBytes(bytes);
    Require(ReadAll(memoryInto, size, true) == lines, "ReadLineInto and ReadLine differ");

    std::size_t split = size == 0 ? 0 : std::min(data[0] % (size + 1), ReadBufferBytes - 2);
    // The last byte picks the way the descriptor is read.
    const bool into = size > 0 && (data[size - 1] & 1) != 0;
    Require(ReadThroughDescriptor(bytes, split, into) == lines,
            "descriptor and memory reads differ");
  } catch (const kova::fuzz::ProcessEnded&) {
    Require(false, "reading ended the process");
  }
  return 0;
}
