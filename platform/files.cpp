#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kova::platform {

namespace {

bool LeavesDirectory(std::string_view name) {
  if (name.front() == '/') return true;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The regular files of the current directory whose names match `name` ignoring case,
// first in byte order so the choice does not depend on the directory's order.
std::optional<std::string> CaseInsensitiveMatch(const std::string& name) {
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> matches;
  while (const dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, name.c_str()) == 0) matches.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(matches.begin(), matches.end());
  for (const std::string& m : matches)
    if (IsRegularFile(m)) return m;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ResolveIssueFile(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  if (LeavesDirectory(name)) return std::nullopt;
  std::string path(name);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISREG(st.st_mode)) return path;
    return std::nullopt;
  }
  if (path.find('/') != std::string::npos) return std::nullopt;
  return CaseInsensitiveMatch(path);
}

bool FileExists(std::string_view name) { return ResolveIssueFile(name).has_value(); }

int OpenIssueFile(std::string_view name) {
  std::optional<std::string> path = ResolveIssueFile(name);
  if (!path) {
    errno = ENOENT;
    return -1;
  }
  // Non-blocking, so a FIFO swapped in after the look-up cannot hang the open.
  int fd = ::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = ENOENT;
    return -1;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

long ReadFull(int fd, void* buffer, std::size_t size) {
  auto* at = static_cast<unsigned char*>(buffer);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, at + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
}

}  // namespace kova::platform
