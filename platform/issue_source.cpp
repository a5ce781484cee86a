#include "platform/issue_source.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace kova::platform {

namespace {

bool useKernelBeneath = true;
bool kernelLacksOpenat2 = false;

// Follows at most this many links in one look-up, as the kernel does.
constexpr int MaxLinks = 40;

// Opens `path` with openat2 so that the kernel refuses (EXDEV) any step out of the directory
// `dirFd`, through ".." or a link, absolute links included, and any magic /proc link.
int OpenBeneathByKernel(int dirFd, const char* path, int flags) {
  open_how how{};
  how.flags = static_cast<decltype(how.flags)>(flags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd;
  // EAGAIN: a rename raced the walk, and the kernel asks for another try.
  do {
    fd = ::syscall(SYS_openat2, dirFd, path, &how, sizeof how);
  } while (fd < 0 && (errno == EINTR || errno == EAGAIN));
  return static_cast<int>(fd);
}

// Splits `path` into the steps of a walk; a trailing slash becomes a "." step, so that it
// asks for a directory as it does in the kernel.
void PushSteps(std::string_view path, std::vector<std::string>& pending) {
  std::vector<std::string> steps;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) steps.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  if (!path.empty() && path.back() == '/') steps.emplace_back(".");
  pending.insert(pending.end(), steps.rbegin(), steps.rend());
}

// The walk the kernel does for RESOLVE_BENEATH, done with lstat and readlink: the path
// `name` leads to from `dirFd` with no link left in it, or nothing with errno set when a
// step leaves the directory (an absolute link, a ".." above it), dangles or loops.
std::optional<std::string> WalkBeneath(int dirFd, std::string_view name) {
  std::vector<std::string> pending;  // steps still to take, the next one last
  std::vector<std::string> done;     // the link-free path reached so far
  bool atDirectory = true;
  int links = 0;
  PushSteps(name, pending);
  while (!pending.empty()) {
    std::string step = std::move(pending.back());
    pending.pop_back();
    if (!atDirectory) {
      errno = ENOTDIR;
      return std::nullopt;
    }
    if (step == ".") continue;
    if (step == "..") {
      if (done.empty()) {
        errno = EXDEV;
        return std::nullopt;
      }
      done.pop_back();
      continue;
    }
    std::string path;
    for (const std::string& d : done) path += d + "/";
    path += step;
    struct stat st;
    if (::fstatat(dirFd, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    if (S_ISLNK(st.st_mode)) {
      if (++links > MaxLinks) {
        errno = ELOOP;
        return std::nullopt;
      }
      std::string target(PATH_MAX, '\0');
      const ssize_t n = ::readlinkat(dirFd, path.c_str(), target.data(), target.size());
      if (n < 0) return std::nullopt;
      target.resize(static_cast<std::size_t>(n));
      if (target.empty() || target.front() == '/') {
        errno = EXDEV;
        return std::nullopt;
      }
      PushSteps(target, pending);
      continue;
    }
    atDirectory = S_ISDIR(st.st_mode);
    done.push_back(std::move(step));
  }
  std::string path = ".";
  for (const std::string& d : done) path += "/" + d;
  return path;
}

// Opens `path` beneath the directory `dirFd`: by the kernel where it can, else by the walk
// above, opening the link-free path it gives without following a link swapped in since.
int OpenBeneath(int dirFd, const std::string& path, int flags) {
  if (useKernelBeneath && !kernelLacksOpenat2) {
    const int fd = OpenBeneathByKernel(dirFd, path.c_str(), flags);
    if (fd >= 0 || errno != ENOSYS) return fd;
    kernelLacksOpenat2 = true;
  }
  const std::optional<std::string> walked = WalkBeneath(dirFd, path);
  if (!walked) return -1;
  return ::openat(dirFd, walked->c_str(), flags | O_NOFOLLOW);
}

enum class Entry { Missing, Regular, Other };

// What `path` names beneath the directory `dirFd`; a name that leaves it is missing.
// O_PATH looks without opening, so a FIFO or a device is never opened here.
Entry EntryBeneath(int dirFd, const std::string& path) {
  const int fd = OpenBeneath(dirFd, path, O_PATH | O_CLOEXEC);
  if (fd < 0) return Entry::Missing;
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  ::close(fd);
  if (!known) return Entry::Missing;
  return S_ISREG(st.st_mode) ? Entry::Regular : Entry::Other;
}

// The second look of the name rule among the entries of the directory `dirFd`.
std::optional<std::string> CaseInsensitiveMatch(int dirFd, const std::string& name) {
  const int listed = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return std::nullopt;
  DIR* dir = ::fdopendir(listed);
  if (dir == nullptr) {
    ::close(listed);
    return std::nullopt;
  }
  std::vector<std::string> entries;
  while (const dirent* entry = ::readdir(dir)) entries.emplace_back(entry->d_name);
  ::closedir(dir);
  return SecondLook(name, std::move(entries), [dirFd](const std::string& e) {
    return EntryBeneath(dirFd, e) == Entry::Regular;
  });
}

// The path to open for `name`: the exact name when it is a regular file beneath the
// directory `dirFd`, else the second look's match. Nothing for a name the rule refuses or
// that holds a NUL.
std::optional<std::string> Resolve(int dirFd, std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  if (LeavesDirectory(name)) return std::nullopt;
  std::string path(name);
  switch (EntryBeneath(dirFd, path)) {
    case Entry::Regular: return path;
    case Entry::Other: return std::nullopt;
    case Entry::Missing: break;
  }
  return CaseInsensitiveMatch(dirFd, path);
}

}  // namespace

DirectorySource::DirectorySource(int dirFd) : ownFd_(dirFd) {}

DirectorySource::~DirectorySource() {
  if (ownFd_ >= 0) ::close(ownFd_);
}

DirectorySource::DirectorySource(DirectorySource&& other) noexcept
    : ownFd_(std::exchange(other.ownFd_, -1)) {}

int DirectorySource::Directory() const { return ownFd_ >= 0 ? ownFd_ : AT_FDCWD; }

LookUp DirectorySource::Look(std::string_view name) const {
  if (std::optional<std::string> path = Resolve(Directory(), name)) {
    const Found found = *path == name ? Found::Exact : Found::OtherCase;
    return {found, std::move(*path)};
  }
  if (name.empty() || name.find('\0') != std::string_view::npos) return {Found::Missing, {}};
  if (LeavesDirectory(name)) return {Found::Outside, {}};
  // Refused beneath the directory: the file system, following links anywhere, tells why.
  struct stat st;
  const std::string path(name);
  if (::fstatat(Directory(), path.c_str(), &st, 0) == 0) {
    return {S_ISREG(st.st_mode) ? Found::Outside : Found::NotRegular, {}};
  }
  return {Found::Missing, {}};
}

int DirectorySource::Open(std::string_view name) const {
  std::optional<std::string> path = Resolve(Directory(), name);
  if (!path) {
    errno = ENOENT;
    return -1;
  }
  // Non-blocking, so a FIFO swapped in after the look-up cannot hang the open.
  int fd = OpenBeneath(Directory(), *path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // A link changed since the look-up to lead out of the directory: still not there.
    if (errno == EXDEV || errno == ELOOP) errno = ENOENT;
    return -1;
  }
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

long long DirectorySource::Size(std::string_view name) const {
  const int fd = Open(name);
  if (fd < 0) return -1;
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  const int error = errno;
  ::close(fd);
  if (!known) {
    errno = error;
    return -1;
  }
  return static_cast<long long>(st.st_size);
}

void SetKernelBeneathLookup(bool useKernel) { useKernelBeneath = useKernel; }

}  // namespace kova::platform
