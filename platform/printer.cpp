#include "platform/printer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "platform/process_end.h"

namespace kova::platform {

namespace {

int printerFd = -1;
// Why there is no stream: the open's errno, or "not ready" before any open.
int openError = ENXIO;
int stallLimitMs = DefaultPrinterStallLimitMs;
// The longest single wait for the printer: a Ctrl-Break taken by another thread does not
// cut the poll short, so the wait looks for one this often.
constexpr int WaitStepMs = 100;

[[noreturn]] void PrinterFailed(int err, std::string_view place) {
  const int code = PrinterErrorCode(err);
  const char* reason = " (printer failure)";
  switch (code) {
    case 2: reason = " (printer not ready)"; break;
    case 9: reason = " (printer out of paper)"; break;
    case 10: reason = " (printer write fault)"; break;
  }
  RunTimeError(150 + code, std::string(place) + reason);
}

// A relative device, one component at a time from the current directory, none of them
// followed if it is a symbolic link: the directory must not send the printer's
// bytes to a file of its choosing. A link anywhere on the way is "not ready".
int OpenRelativeNoLinks(const char* device, int flags) {
  std::string_view path(device);
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t slash = std::min(path.find('/', at), path.size());
    std::string_view part = path.substr(at, slash - at);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    at = slash + 1;
  }
  // Nothing but the current directory, or nothing at all: never a printer.
  if (parts.empty()) return ::open(device, flags);
  // A trailing slash stays, so a name that is not a directory still fails the open.
  if (path.back() == '/') parts.back() += '/';
  int dirFd = AT_FDCWD;
  int fd = -1;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    fd = last ? ::openat(dirFd, parts[i].c_str(), flags | O_NOFOLLOW)
              : ::openat(dirFd, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int err = errno;
    struct stat info;
    // O_PATH | O_DIRECTORY on a link says "not a directory"; it is the link that matters.
    if (fd < 0 && err == ENOTDIR && !last &&
        ::fstatat(dirFd, parts[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(info.st_mode))
      err = ELOOP;
    if (dirFd != AT_FDCWD) ::close(dirFd);
    if (fd < 0) {
      errno = err == ELOOP ? ENXIO : err;
      return -1;
    }
    if (!last) dirFd = fd;
  }
  return fd;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  const bool aDevice = S_ISCHR(a.st_mode) || S_ISBLK(a.st_mode);
  const bool bDevice = S_ISCHR(b.st_mode) || S_ISBLK(b.st_mode);
  if (aDevice || bDevice)
    return aDevice && bDevice && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT) &&
           a.st_rdev == b.st_rdev;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The stream non-blocking only while a line goes out, so the wait is PrintLine's own.
class NonBlockingWrite {
 public:
  explicit NonBlockingWrite(int fd) : fd_(fd), flags_(::fcntl(fd, F_GETFL)) {
    if (flags_ < 0 || ::fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK) < 0) failure_ = errno;
  }
  ~NonBlockingWrite() {
    if (failure_ == 0) ::fcntl(fd_, F_SETFL, flags_);
  }
  NonBlockingWrite(const NonBlockingWrite&) = delete;
  NonBlockingWrite& operator=(const NonBlockingWrite&) = delete;
  int Failure() const { return failure_; }

 private:
  int fd_;
  int flags_;
  int failure_ = 0;
};

}  // namespace

int PrinterErrorCode(int err) {
  switch (err) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case EBUSY:
    case EAGAIN: return 2;
    case ENOSPC: return 9;
    case EIO: return 10;
    default: return 12;
  }
}

bool IsOwnTerminal(int fd) {
  struct stat device;
  if (::fstat(fd, &device) != 0) return false;
  for (int own : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat stream;
    if (::fstat(own, &stream) == 0 && SameFile(device, stream)) return true;
  }
  // Reached by another name (/dev/tty, another node for the same line).
  if (::isatty(fd)) {
    const pid_t session = ::tcgetsid(fd);
    if (session != -1 && session == ::getsid(0)) return true;
  }
  return false;
}

void SetPrinterStallLimitMs(int ms) { stallLimitMs = ms < 0 ? 0 : ms; }

void OpenPrinterStream(const char* device) {
  ClosePrinterStream();
  std::signal(SIGPIPE, SIG_IGN);
  // Non-blocking only for the open itself, so start-up cannot hang on it.
  constexpr int Flags = O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  int fd = device[0] == '/' ? ::open(device, Flags) : OpenRelativeNoLinks(device, Flags);
  if (fd < 0) {
    openError = errno;
    return;
  }
  // Before anything touches it: the user's own terminal is no printer.
  if (IsOwnTerminal(fd)) {
    openError = ENXIO;
    ::close(fd);
    return;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    openError = errno;
    ::close(fd);
    return;
  }
  // A printer on a serial line: its output goes out raw, with no newline translation.
  termios modes{};
  if (::isatty(fd) && ::tcgetattr(fd, &modes) == 0) {
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    ::tcsetattr(fd, TCSANOW, &modes);
  }
  printerFd = fd;
}

void PrintLine(std::string_view line, std::string_view place) {
  using Clock = std::chrono::steady_clock;
  if (printerFd < 0) PrinterFailed(openError, place);
  // Line and line end go out together, so the printer never sees half a line end.
  std::string out;
  out.reserve(line.size() + 2);
  out.append(line);
  out.append("\r\n");
  NonBlockingWrite nonBlocking(printerFd);
  if (nonBlocking.Failure() != 0) PrinterFailed(nonBlocking.Failure(), place);
  const char* data = out.data();
  std::size_t left = out.size();
  Clock::time_point lastProgress = Clock::now();
  bool hungUp = false;
  while (left > 0) {
    ssize_t n = ::write(printerFd, data, left);
    if (n > 0) {
      data += n;
      left -= static_cast<std::size_t>(n);
      lastProgress = Clock::now();
      hungUp = false;
      continue;
    }
    // No progress on a non-empty write: the device took nothing, a write fault.
    if (n == 0) PrinterFailed(EIO, place);
    const int err = errno;
    if (err != EAGAIN && err != EWOULDBLOCK && err != EINTR) PrinterFailed(err, place);
    // The poll said the device had failed, yet the write does not say how.
    if (hungUp && err != EINTR) PrinterFailed(EIO, place);
    ServeBreak();
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastProgress);
    if (waited.count() >= stallLimitMs) PrinterFailed(EIO, place);
    const int step = static_cast<int>(
        std::min<long long>(WaitStepMs, stallLimitMs - static_cast<long long>(waited.count())));
    pollfd ready{printerFd, POLLOUT, 0};
    // EINTR included: the next write, then ServeBreak, come first.
    if (::poll(&ready, 1, step) > 0 && (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
      hungUp = true;
  }
}

void ClosePrinterStream() {
  if (printerFd >= 0) ::close(printerFd);
  printerFd = -1;
  openError = ENXIO;
}

}  // namespace kova::platform
