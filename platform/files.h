// The name rule of an issue's files, and reads and writes that go through interruptions.
#pragma once

#include <cstddef>
#include <string_view>

namespace kova::platform {

// The name rule of an issue: true when `name` leads out of the directory by how it is
// spelt, being absolute or holding a ".." step anywhere (even one that would come back in).
// Where its links lead is for the look-up to judge (issue_source.h).
bool LeavesDirectory(std::string_view name);

// Reads from `fd` until `size` bytes are in `buffer` or the file ends, through interrupted
// and short reads. The count read (less than `size` only at the end of the file), or -1
// with errno set.
long ReadFull(int fd, void* buffer, std::size_t size);

// Writes all `length` bytes of `data` to `fd` through interrupted and short writes. False,
// with errno set, when a write fails. Async-signal-safe.
bool WriteFull(int fd, const char* data, std::size_t length) noexcept;

}  // namespace kova::platform
