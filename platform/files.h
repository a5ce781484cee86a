// Names of an issue's files, looked up in the current directory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kova::platform {

// The name rule of an issue: true when `name` leads out of the issue's directory by how it is
// spelt, being absolute or holding a ".." step anywhere (even one that would come back in).
// Where its links lead is for the look-up to judge.
bool LeavesDirectory(std::string_view name);

// The path to open for `name`: the exact name when it exists, else the one entry of the
// current directory that matches it ignoring case. Nothing for an empty name, an absolute
// one, one with a ".." component, one whose symbolic links lead out of the current
// directory (an absolute link target counts as leaving), or one that is not a regular file:
// a crafted issue can neither read outside itself nor hang on a FIFO or a device.
std::optional<std::string> ResolveIssueFile(std::string_view name);

// True when `name` resolves to a regular file.
bool FileExists(std::string_view name);

// Opens `name` for reading, resolved as above, without blocking on special files.
// Returns the descriptor, or -1 with errno set (ENOENT for a name that does not resolve).
int OpenIssueFile(std::string_view name);

// Reads from `fd` until `size` bytes are in `buffer` or the file ends, through interrupted
// and short reads. The count read (less than `size` only at the end of the file), or -1
// with errno set.
long ReadFull(int fd, void* buffer, std::size_t size);

// Writes all `length` bytes of `data` to `fd` through interrupted and short writes. False,
// with errno set, when a write fails. Async-signal-safe.
bool WriteFull(int fd, const char* data, std::size_t length) noexcept;

// Test hook: false makes the look-ups keep names beneath the current directory by walking
// their links in user space, as they do on a kernel without openat2. True by default.
void SetKernelBeneathLookup(bool useKernel);

}  // namespace kova::platform
