/*
 * Splits text into lines through one window of bytes, data_ from pos_ to len_. Open and Adopt
 * start it empty over buffer_, and Peek and ReadLineInto call Fill for more once it is used up;
 * OpenBytes makes the whole memory block the window, which Fill never replaces. A read error that
 * is kept stays in readError_ and stops further reads until the next Adopt.
 */
#include "platform/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "platform/issue_source.h"
#include "platform/process_end.h"

namespace kova::platform {

namespace {
constexpr int CR = 0x0D, LF = 0x0A, EndOfText = 0x1A;
}

TextFile::~TextFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool TextFile::Open(const IssueSource& issue, std::string_view name) {
  int fd = issue.Open(name);
  if (fd < 0) return false;
  Adopt(fd);
  return true;
}

void TextFile::Adopt(int fd) {
  fd_ = fd;
  memory_ = false;
  data_ = buffer_;
  pos_ = len_ = 0;
  bufferStart_ = lineStart_ = 0;
  readError_ = 0;
}

void TextFile::OpenBytes(std::string_view bytes) {
  fd_ = -1;
  memory_ = true;
  data_ = reinterpret_cast<const unsigned char*>(bytes.data());
  pos_ = 0;
  len_ = bytes.size();
  bufferStart_ = lineStart_ = 0;
}

void TextFile::Close() {
  if (fd_ >= 0) {
    int fd = fd_;
    // Cleared before the close, so the destructor cannot close the same number again.
    fd_ = -1;
    if (::close(fd) != 0) {
      if (!keepReadErrors_) RunTimeError(errno, "TextFile::Close");
      readError_ = errno;
    }
  }
  memory_ = false;
  pos_ = len_ = 0;
}

bool TextFile::Fill() {
  if (memory_ || fd_ < 0 || readError_ != 0) return false;
  for (;;) {
    ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
    if (got > 0) {
      // The old window is used up by now, so the new one starts where it ended: after a first read
      // of 8192 bytes, the second starts at offset 8192.
      bufferStart_ += len_;
      pos_ = 0;
      len_ = static_cast<std::size_t>(got);
      return true;
    }
    if (got == 0) return false;
    if (errno == EINTR) continue;
    if (!keepReadErrors_) RunTimeError(errno, "TextFile::ReadLine");
    readError_ = errno;
    return false;
  }
}

int TextFile::Peek() {
  if (pos_ >= len_ && !Fill()) return -1;
  return data_[pos_];
}

bool TextFile::AtEnd() {
  int c = Peek();
  return c < 0 || c == EndOfText;
}

Text TextFile::ReadLine() {
  char chars[MaxTextLength];
  return Text(chars, ReadLineInto(chars));
}

std::size_t TextFile::ReadLineInto(std::span<char, MaxTextLength> chars) {
  std::size_t length = 0;
  lastLineCut_ = false;
  lineStart_ = bufferStart_ + pos_;
  for (;;) {
    if (pos_ >= len_ && !Fill()) return length;
    // The ordinary characters left in the buffer go in one copy; those past 255 are skipped.
    const unsigned char* const run = data_ + pos_;
    const std::size_t left = len_ - pos_;
    // The run ends at the first CR or 0x1A: memchr finds each far faster than a byte loop,
    // which a search of a whole library feels.
    const void* const cr = std::memchr(run, CR, left);
    std::size_t runLength =
        cr ? static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - run) : left;
    if (const void* const end = std::memchr(run, EndOfText, runLength))
      runLength = static_cast<std::size_t>(static_cast<const unsigned char*>(end) - run);
    // With 250 characters kept and a run of 20, 5 are copied and pos_ still moves on by 20.
    const std::size_t kept = std::min(runLength, MaxTextLength - length);
    if (kept < runLength) lastLineCut_ = true;
    std::memcpy(chars.data() + length, run, kept);
    length += kept;
    pos_ += runLength;
    // No line end or 0x1A in this window: the line goes on in the next one.
    if (runLength == left) continue;
    if (run[runLength] == EndOfText) return length;  // the 0x1A stays: the file is at its end
    Take();
    // Peek refills if needed, so a CR and LF split between two reads still make one line end.
    if (Peek() == LF) Take();
    return length;
  }
}

}  // namespace kova::platform
