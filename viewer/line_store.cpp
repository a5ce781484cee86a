#include "viewer/line_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

namespace {
// A line of the file is kept while its end is below this, so that one more than its
// offset, and the end of the text, fit 32 bits.
constexpr std::uint64_t FileLimit = UINT32_MAX;
}  // namespace

LineStore::~LineStore() { ReleaseLines(MaxLines); }

bool LineStore::ReadFromFile(int fd) {
  if (linesHeld_ != 0 || file_ >= 0) return false;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
      static_cast<std::uint64_t>(status.st_size) >= FileLimit)
    return false;
  // The window is never larger than the file, but holds a whole line to load into.
  const auto bytes = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(
      static_cast<std::uint64_t>(status.st_size), MaxLineLength, WindowBytes));
  std::unique_ptr<char[]> window(new (std::nothrow) char[bytes]);
  if (window == nullptr) return false;
  if (lengthOf_ == nullptr) {
    lengthOf_.reset(new (std::nothrow) std::uint8_t[MaxLines + 1]());
    if (lengthOf_ == nullptr) return false;
  }
  // Its own descriptor, so the caller closes its own as it always has; a renamed or
  // deleted file is still read through it.
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return false;
  file_ = own;
  window_ = std::move(window);
  windowBytes_ = bytes;
  windowSpan_ = windowRead_ = 0;
  textEnd_ = 0;
  return true;
}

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
  if (lineAt_[n] != 0) {
    platform::HeapRefund(platform::LineBlockBytes);
  } else {
    ++linesHeld_;
  }
  openNumber_ = n;
  if (file_ >= 0) {
    // Held and empty until CloseLine says where it is; the room is the window's, which
    // holds nothing of the file from now on.
    lineAt_[n] = 1;
    lengthOf_[n] = 0;
    windowSpan_ = windowRead_ = 0;
    openLine_ = reinterpret_cast<unsigned char*>(window_.get());
    return std::span<char, MaxLineLength>(window_.get(), MaxLineLength);
  }
  MakeRoom();
  lineAt_[n] = PlaceOfTail();
  openLine_ = tail_;
  *tail_++ = 0;
  return std::span<char, MaxLineLength>(reinterpret_cast<char*>(tail_), MaxLineLength);
}

void LineStore::CloseLine(std::size_t length, std::uint64_t start) {
  unsigned char* const line = openLine_;
  if (line == nullptr) return;
  openLine_ = nullptr;
  if (length > MaxLineLength) length = MaxLineLength;
  if (file_ >= 0) {
    // A line past 4 GiB, in a file that grew while it loaded, stays empty.
    if (start + length >= FileLimit) return;
    lineAt_[openNumber_] = static_cast<std::uint32_t>(start + 1);
    lengthOf_[openNumber_] = static_cast<std::uint8_t>(length);
    textEnd_ = std::max(textEnd_, static_cast<std::uint32_t>(start + length));
    return;
  }
  *line = static_cast<unsigned char>(length);
  tail_ += length;
}

void LineStore::StoreLine(std::uint16_t n, std::string_view text) {
  const std::span<char, MaxLineLength> room = OpenLine(n);
  const std::size_t length = text.size() < MaxLineLength ? text.size() : MaxLineLength;
  std::memcpy(room.data(), text.data(), length);
  CloseLine(length);
}

std::string_view LineStore::FileLine(std::uint32_t start, std::uint8_t length) const {
  if (length == 0) return {};
  if (windowSpan_ == 0 || start < windowStart_ ||
      std::uint64_t{start} + length > std::uint64_t{windowStart_} + windowSpan_)
    FillWindow(start, length);
  // What could not be read, in a file cut short since the load or whose read failed, is
  // left out of the view: the line shows the characters the file now holds at its place,
  // up to where the file ends.
  const std::uint32_t from = start - windowStart_;
  if (from >= windowRead_) return {};
  return {window_.get() + from, std::min<std::uint32_t>(length, windowRead_ - from)};
}

// One read puts the line in the window with room on both sides: a quarter of the window
// behind it and three ahead in the direction it was reached from the window, which a
// search or a print reading on, or the page moving line by line, walks into; half each
// way for a line far from it. No window reaches past the end of the text.
void LineStore::FillWindow(std::uint32_t start, std::uint8_t length) const {
  const std::uint64_t bytes = windowBytes_;
  const std::uint64_t end = std::uint64_t{start} + length;
  const std::uint64_t windowEnd = std::uint64_t{windowStart_} + windowSpan_;
  std::uint64_t behind = bytes / 2;  // of the room before the line
  // A line that runs past the window's end, or starts within a window of it, was reached
  // going on; one that starts before the window and within a window of it, going back.
  if (windowSpan_ != 0 && start >= windowStart_ && start < windowEnd + bytes) {
    behind = bytes / 4;
  } else if (windowSpan_ != 0 && start < windowStart_ && start + bytes > windowStart_) {
    behind = bytes - bytes / 4;
  }
  std::uint64_t from = start > behind ? start - behind : 0;
  if (from + bytes > textEnd_) from = textEnd_ > bytes ? textEnd_ - bytes : 0;
  // The line itself is always inside, whatever the text's end says.
  from = std::min<std::uint64_t>(from, start);
  if (end > bytes) from = std::max(from, end - bytes);

  std::size_t got = 0;
  while (got < bytes) {
    const ssize_t read =
        ::pread(file_, window_.get() + got, bytes - got, static_cast<off_t>(from + got));
    if (read > 0) {
      got += static_cast<std::size_t>(read);
    } else if (read == 0 || errno != EINTR) {
      break;  // the file ends here now, or cannot be read: what was read is kept
    }
  }
  windowStart_ = static_cast<std::uint32_t>(from);
  windowSpan_ = static_cast<std::uint32_t>(bytes);
  windowRead_ = static_cast<std::uint32_t>(got);
  ++windowReads_;
}

void LineStore::CloseFile() {
  if (file_ < 0) return;
  ::close(file_);
  file_ = -1;
  window_.reset();
  windowBytes_ = windowStart_ = windowSpan_ = windowRead_ = 0;
  textEnd_ = 0;
}

std::size_t LineStore::BytesHeld() const {
  std::size_t bytes = chunks_.size() * ChunkBytes + windowBytes_;
  if (lineAt_ != nullptr) bytes += (MaxLines + 1) * sizeof(std::uint32_t);
  if (lengthOf_ != nullptr) bytes += MaxLines + 1;
  return bytes;
}

void LineStore::ReleaseLines(std::uint16_t count) {
  if (count > MaxLines) count = MaxLines;
  for (std::uint16_t n = 1; n <= count && linesHeld_ != 0; ++n) {
    if (lineAt_[n] == 0) continue;
    platform::HeapRefund(platform::LineBlockBytes);
    lineAt_[n] = 0;
    --linesHeld_;
  }
  if (linesHeld_ != 0) return;
  chunks_.clear();
  tail_ = chunkEnd_ = openLine_ = nullptr;
  CloseFile();
}

}  // namespace kova::viewer
