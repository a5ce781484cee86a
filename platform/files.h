// The name rule of an issue's files, and reads and writes that go through interruptions.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kova::platform {

// The name rule of an issue: true when `name` leads out of the directory by how it is
// spelt, being absolute or holding a ".." step anywhere (even one that would come back in).
// Where its links lead is for the look-up to judge (issue_source.h).
bool LeavesDirectory(std::string_view name);

// The second look of the name rule, for a name not found as it is spelt: of the `entries`
// of the top folder that spell `name` in another case of its ASCII letters, the
// first in byte order that `isRegular` accepts, so the choice does not depend on the
// store's order. A name with a folder step gets no second look.
std::optional<std::string> SecondLook(std::string_view name, std::vector<std::string> entries,
                                      const std::function<bool(const std::string&)>& isRegular);

// `path` made absolute against the working directory and lexically normal: one slash
// between steps, no "." steps, a ".." step taken back with the step before it, a trailing
// slash kept. Nothing is looked up, so links are not followed. Empty when `path` is empty
// or the working directory cannot be had.
std::string AbsolutePath(std::string_view path);

// Reads from `fd` until `size` bytes are in `buffer` or the file ends, through interrupted
// and short reads. The count read (less than `size` only at the end of the file), or -1
// with errno set.
long ReadFull(int fd, void* buffer, std::size_t size);

// Writes all `length` bytes of `data` to `fd` through interrupted and short writes. False,
// with errno set, when a write fails. Async-signal-safe.
bool WriteFull(int fd, const char* data, std::size_t length) noexcept;

}  // namespace kova::platform
