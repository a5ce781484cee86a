#include "platform/printer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

#include "platform/platform.h"
#include "platform/presenter.h"
#include "platform/process_end.h"

namespace kova::platform {

namespace {

struct PrinterPort {
  // The stream: the device, or the pipe to a running command's input; -1 when there is none.
  int fd = -1;
  // The directory relative names of the user and commands start from; -1 for the current one.
  int startDirFd = -1;
  // Why there is no stream: the open's errno, or "not ready" before any open.
  int openError = ENXIO;
  int stallLimitMs = DefaultPrinterStallLimitMs;
  // A printer "|COMMAND": the command, started by the first line of each print.
  bool isCommand = false;
  std::string command;
};

// The program prints to one printer port, as the PC it stands for had one: opened once at
// start-up and written by a print from any depth. StartPlatform closes it
// (ClosePrinterStream); the start directory and the stall limit stay as their setters
// left them.
PrinterPort printer;

// The child running a printer command while a print is under way (printer.fd is then the
// pipe to its standard input). The child leads a session and a process group of its own,
// so its pid names the group. Apart from the port, as a lock-free atomic, since an ending
// signal's handler ends the child (EndRunningCommand, as the end's children hook) and has
// no argument to reach it by. ClosePrinterStream clears it.
std::atomic<pid_t> commandPid{-1};
static_assert(std::atomic<pid_t>::is_always_lock_free);

// The longest single wait for the printer: a Ctrl-Break taken by another thread does not
// cut the poll short, so the wait looks for one this often.
constexpr int WaitStepMs = 100;
// How long a command given up on has to end after SIGTERM, before SIGKILL.
constexpr int CommandGraceMs = 200;
// Waits on a command are short, since most commands end right after their input does.
constexpr int CommandStepMs = 10;
// What /bin/sh answers when it cannot run the command: found but not runnable, not found.
constexpr int ShellCannotExecute = 126;
constexpr int ShellNotFound = 127;

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Sleeps `ms` milliseconds; async-signal-safe.
void SleepMs(int ms) {
  timespec step{0, ms * 1000000L};
  ::nanosleep(&step, nullptr);
}

// Whether the process group `group` has no process left, within `ms`. Its leader is this
// process's child: reaped here, since as a zombie it would still count as one of the group.
bool GroupGoneWithin(pid_t group, int ms) {
  for (int waited = 0;; waited += CommandStepMs) {
    int status = 0;
    ::waitpid(group, &status, WNOHANG);
    if (::kill(-group, 0) != 0 && errno == ESRCH) return true;
    if (waited >= ms) return false;
    SleepMs(CommandStepMs);
  }
}

// Ends the command's whole process group, whatever its shell started: SIGTERM, then SIGKILL
// for what is left after a short grace. Async-signal-safe, as the process's ending signals
// call it; the exchange lets only one caller end a command.
void EndRunningCommand() {
  const pid_t group = commandPid.exchange(-1);
  if (group <= 0) return;
  const int savedErrno = errno;
  ::kill(-group, SIGTERM);
  if (!GroupGoneWithin(group, CommandGraceMs)) {
    ::kill(-group, SIGKILL);
    GroupGoneWithin(group, CommandGraceMs);
  }
  errno = savedErrno;
}

// The command has ended, or will read nothing more of ours: the terminal is the program's
// again.
void CommandGone() {
  if (PlatformStarted()) CurrentPresenter().ChildEnded();
}

// Gives up on the print: a command still running is ended first, so it cannot outlive the
// process (nor pile up, one for each try, when it is wedged).
[[noreturn]] void PrinterFailed(int err, std::string_view place) {
  EndRunningCommand();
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
// followed if it is a symbolic link: the issue's directory must not send the printer's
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
  // A name that ends in a slash or a "." names a directory: the slash stays, so a name that
  // is not a directory still fails the open, as the kernel fails it.
  const std::size_t lastSlash = path.rfind('/');
  const std::string_view final =
      lastSlash == std::string_view::npos ? path : path.substr(lastSlash + 1);
  if (final.empty() || final == ".") parts.back() += '/';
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

// What the build's relative default may be in the issue: a character device or a FIFO, or
// a plain file collecting the print. A hard link counts as the link it is: a file with
// another name, perhaps outside the issue, is not the issue's to append to. Asked of the
// opened descriptor, so the name cannot be swapped between the check and the open.
bool IssuePrinterKind(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return false;
  if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) return true;
  return S_ISREG(info.st_mode) && info.st_nlink == 1;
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

// The path of the program running now, or empty when the kernel cannot tell.
std::string ProgramPath() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(n));
  return path;
}

// This process's environment for a command printing `job`: the variables that tell it
// what it prints in place of any it would inherit under their names.
std::vector<std::string> CommandEnvironment(const PrintJob& job) {
  const std::string program = ProgramPath();
  const std::pair<std::string_view, std::string_view> told[] = {
      {"KOVA", program},
      {"KOVA_TITLE", job.title},
      {"KOVA_ARTICLE", job.article},
      {"KOVA_ISSUE", job.issue},
  };
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view inherited(*entry);
    const std::string_view name = inherited.substr(0, inherited.find('='));
    if (std::none_of(std::begin(told), std::end(told),
                     [&](const auto& variable) { return variable.first == name; }))
      entries.emplace_back(inherited);
  }
  for (const auto& [name, value] : told) {
    if (name == "KOVA" && value.empty()) continue;
    entries.push_back(std::string(name) + "=" + std::string(value));
  }
  return entries;
}

// Starts the command with its standard input a pipe from printer.fd, told `job`. Everything
// about the child is set by posix_spawn, so nothing runs between fork and exec in this
// process.
bool StartCommand(const PrintJob& job) {
  std::vector<std::string> environment = CommandEnvironment(job);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  if (PlatformStarted()) CurrentPresenter().ChildStarting();
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attributes);
  ::posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // Where the user started the program, not the issue's directory, which may be read-only.
  if (printer.startDirFd >= 0)
    ::posix_spawn_file_actions_addfchdir_np(&actions, printer.startDirFd);
  // Whatever this process opened without close-on-exec stays out of the command too.
  ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  // Its own session: no terminal of its own, so neither the keys' signals nor a hang-up
  // reach it, and it cannot read the keyboard. SIGPIPE ignored here must not stay ignored.
  sigset_t none, all;
  ::sigemptyset(&none);
  ::sigfillset(&all);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setsigdefault(&attributes, &all);
  ::posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char shell[] = "/bin/sh", name[] = "sh", dashC[] = "-c";
  char* argv[] = {name, dashC, printer.command.data(), nullptr};
  pid_t pid = -1;
  // An ending signal waits until the child is known, so that it is ended too.
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &all, &before);
  const int err = ::posix_spawn(&pid, shell, &actions, &attributes, argv, envp.data());
  if (err == 0) commandPid.store(pid);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  ::close(pipeFds[0]);
  if (err != 0) {
    ::close(pipeFds[1]);
    CommandGone();
    return false;
  }
  printer.fd = pipeFds[1];
  return true;
}

// Waits for the command to end, serving Ctrl-Break, at most the stall limit; false when it
// has not ended by then (or cannot be waited for).
bool WaitForCommand(int& status) {
  const Clock::time_point start = Clock::now();
  const pid_t pid = commandPid.load();
  for (;;) {
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) {
      commandPid.store(-1);
      CommandGone();
      return true;
    }
    if (ended < 0 && errno != EINTR) {
      commandPid.store(-1);
      CommandGone();
      return false;
    }
    ServeBreak();
    if (MsSince(start) >= printer.stallLimitMs) return false;
    ::poll(nullptr, 0, CommandStepMs);
  }
}

// The errno PrinterFailed is given for a command that ended with `status`; 0 for success.
int CommandError(int status) {
  if (!WIFEXITED(status)) return EPIPE;
  const int code = WEXITSTATUS(status);
  if (code == 0) return 0;
  return code == ShellCannotExecute || code == ShellNotFound ? ENXIO : EPIPE;
}

// The command stopped reading before the end: why, once it has ended.
[[noreturn]] void CommandQuit(std::string_view place) {
  ::close(printer.fd);
  printer.fd = -1;
  int status = 0;
  const int err = WaitForCommand(status) ? CommandError(status) : EPIPE;
  PrinterFailed(err == ENXIO ? ENXIO : EPIPE, place);
}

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

void SetPrinterStallLimitMs(int ms) { printer.stallLimitMs = ms < 0 ? 0 : ms; }

void SetPrinterStartDirectory(int dirFd) { printer.startDirFd = dirFd; }

void OpenPrinterStream(const char* device, PrinterNamedBy namedBy) {
  ClosePrinterStream();
  std::signal(SIGPIPE, SIG_IGN);
  if (device[0] == '|') {
    // Started by the first line printed. An inherited "ignore" would reap it unseen.
    std::signal(SIGCHLD, SIG_DFL);
    printer.isCommand = true;
    printer.command = device + 1;
    SetEndChildrenHook(EndRunningCommand);
    return;
  }
  // Non-blocking only for the open itself, so start-up cannot hang on it.
  constexpr int Flags = O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  const bool inIssue = device[0] != '/' && namedBy == PrinterNamedBy::Build;
  int fd = device[0] == '/' ? ::open(device, Flags)
           : !inIssue
               ? ::openat(printer.startDirFd < 0 ? AT_FDCWD : printer.startDirFd, device, Flags)
               : OpenRelativeNoLinks(device, Flags);
  if (fd < 0) {
    printer.openError = errno;
    return;
  }
  if (inIssue && !IssuePrinterKind(fd)) {
    printer.openError = ENXIO;
    ::close(fd);
    return;
  }
  // Before anything touches it: the user's own terminal is no printer.
  if (IsOwnTerminal(fd)) {
    printer.openError = ENXIO;
    ::close(fd);
    return;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    printer.openError = errno;
    ::close(fd);
    return;
  }
  // A printer on a serial line: its output goes out raw, with no newline translation.
  termios modes{};
  if (::isatty(fd) && ::tcgetattr(fd, &modes) == 0) {
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    ::tcsetattr(fd, TCSANOW, &modes);
  }
  printer.fd = fd;
}

void PrintLine(std::string_view line, std::string_view place, const PrintJob& job) {
  if (printer.isCommand && printer.fd < 0 && !StartCommand(job)) PrinterFailed(ENXIO, place);
  if (printer.fd < 0) PrinterFailed(printer.openError, place);
  // Line and line end go out together, so the printer never sees half a line end.
  std::string out;
  out.reserve(line.size() + 2);
  out.append(line);
  out.append("\r\n");
  NonBlockingWrite nonBlocking(printer.fd);
  if (nonBlocking.Failure() != 0) PrinterFailed(nonBlocking.Failure(), place);
  const char* data = out.data();
  std::size_t left = out.size();
  Clock::time_point lastProgress = Clock::now();
  bool hungUp = false;
  while (left > 0) {
    ssize_t n = ::write(printer.fd, data, left);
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
    if (err == EPIPE && printer.isCommand) CommandQuit(place);
    if (err != EAGAIN && err != EWOULDBLOCK && err != EINTR) PrinterFailed(err, place);
    // The poll said the device had failed, yet the write does not say how.
    if (hungUp && err != EINTR) PrinterFailed(EIO, place);
    ServeBreak();
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastProgress);
    if (waited.count() >= printer.stallLimitMs) PrinterFailed(EIO, place);
    const int step = static_cast<int>(std::min<long long>(
        WaitStepMs, printer.stallLimitMs - static_cast<long long>(waited.count())));
    pollfd ready{printer.fd, POLLOUT, 0};
    // EINTR included: the next write, then ServeBreak, come first.
    if (::poll(&ready, 1, step) > 0 && (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
      hungUp = true;
  }
}

void EndPrintJob(std::string_view place) {
  if (!printer.isCommand || printer.fd < 0) return;
  // Bytes still in the pipe when the command goes away were never read. A command that
  // reads them all is given the end of its input, then waited for.
  Clock::time_point lastProgress = Clock::now();
  int lastQueued = -1;
  for (;;) {
    int queued = 0;
    if (::ioctl(printer.fd, FIONREAD, &queued) != 0 || queued == 0) break;
    // No events asked: only the reader's going away (POLLERR) ends the wait early.
    pollfd reader{printer.fd, 0, 0};
    if (::poll(&reader, 1, 0) > 0 && (reader.revents & POLLERR) != 0) CommandQuit(place);
    if (queued != lastQueued) {
      lastQueued = queued;
      lastProgress = Clock::now();
    }
    ServeBreak();
    if (MsSince(lastProgress) >= printer.stallLimitMs) PrinterFailed(EIO, place);
    ::poll(&reader, 1, CommandStepMs);
  }
  ::close(printer.fd);
  printer.fd = -1;
  int status = 0;
  if (!WaitForCommand(status)) PrinterFailed(EIO, place);
  if (const int err = CommandError(status); err != 0) PrinterFailed(err, place);
}

void ClosePrinterStream() {
  if (printer.fd >= 0) ::close(printer.fd);
  printer.fd = -1;
  printer.openError = ENXIO;
  // A command that has ended is reaped; one still running reads the end of its input.
  if (const pid_t pid = commandPid.exchange(-1); pid > 0) {
    int status = 0;
    ::waitpid(pid, &status, WNOHANG);
    CommandGone();
  }
  printer.isCommand = false;
  printer.command.clear();
}

}  // namespace kova::platform
