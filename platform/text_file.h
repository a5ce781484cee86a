// Text files read line by line: a line ends at CR (an LF right after it is part of the
// line end, a lone LF is an ordinary character), lines keep their first 255 characters,
// and 0x1A ends the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/text.h"

namespace kova::platform {

class IssueSource;

class TextFile {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();

  // Opens the issue's file `name` from `issue`; false with errno set on failure.
  bool Open(const IssueSource& issue, std::string_view name);
  // Reads from a descriptor the caller opened; the file takes it over.
  void Adopt(int fd);
  // A read error then ends the text instead of ending the process, and a failed close is
  // kept the same way, for a reader that reports them itself: ReadError() gives the errno,
  // 0 while there was none.
  void KeepReadErrors() { keepReadErrors_ = true; }
  int ReadError() const { return readError_; }
  // True while characters read from the descriptor are still held: the next line can come
  // without waiting for more input.
  bool Buffered() const { return pos_ < len_; }
  // Reads from bytes in memory (tests, fuzzing); the bytes must outlive the file.
  void OpenBytes(std::string_view bytes);
  // Closes; a failed close is a run-time error (but see KeepReadErrors).
  void Close();

  // The next line, without its line end; empty once the file is at its end. A read error
  // is a run-time error.
  Text ReadLine();
  // The same line written into `chars` instead, for a reader that keeps it elsewhere;
  // gives its length.
  std::size_t ReadLineInto(std::span<char, MaxTextLength> chars);
  // True when no character remains or the next one is 0x1A.
  bool AtEnd();
  // True when the line read last had characters past the 255 kept.
  bool LastLineCut() const { return lastLineCut_; }
  // Where the line read last starts: its offset from the first byte read, which for a
  // descriptor is where it stood when adopted (an issue's file opens at its start). What it
  // kept are the bytes from there on, so a reader may take them from the file again.
  std::uint64_t LineStart() const { return lineStart_; }

 private:
  // The next byte without taking it, or -1 at the physical end of the file.
  int Peek();
  void Take() { ++pos_; }
  bool Fill();

  int fd_ = -1;
  bool memory_ = false;
  const unsigned char* data_ = nullptr;
  std::size_t pos_ = 0;
  std::uint64_t bufferStart_ = 0;  // the offset of the buffer's first byte
  std::uint64_t lineStart_ = 0;
  bool lastLineCut_ = false;
  bool keepReadErrors_ = false;
  int readError_ = 0;
  std::size_t len_ = 0;
  unsigned char buffer_[8192];
};

}  // namespace kova::platform
