// Reading the bytes of a title image without ending the process on a failure, and showing
// outside bytes as UTF-8 glyphs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kova::authoring {

// Reads at most `limit` bytes of `fd`. False with errno set on a read error.
bool ReadUpTo(int fd, std::size_t limit, std::string& bytes);

// `bytes` for a message: printable ASCII as it is, every other byte as its glyph, so no
// control byte of an issue reaches the output.
std::string Shown(std::string_view bytes);

// Writes all of `bytes` to `fd` through short and interrupted writes. False with errno set.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace kova::authoring
