/*
 * Reads and writes runs of bytes on descriptors and turns raw bytes into printable UTF-8.
 */
#include "authoring/issue_bytes.h"

#include <cerrno>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/files.h"

namespace kova::authoring {

bool ReadUpTo(int fd, std::size_t limit, std::string& bytes) {
  bytes.assign(limit, '\0');
  std::size_t got = 0;
  // One read may give less than asked, so reading goes on to the limit or the end; 3000 bytes
  // under a limit of 4000 return true with a size of 3000.
  while (got < limit) {
    const ssize_t n = ::read(fd, bytes.data() + got, limit - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return true;
}

std::string Shown(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // Printable ASCII passes unchanged, markup characters too, so the result still needs escaping
    // for HTML.
    if (b >= 0x20 && b < 0x7F) {
      out.push_back(c);
    } else {
      platform::AppendGlyphUtf8(out, b);
    }
  }
  return out;
}

bool WriteAll(int fd, std::string_view bytes) {
  return platform::WriteFull(fd, bytes.data(), bytes.size());
}

}  // namespace kova::authoring
