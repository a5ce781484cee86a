#include "platform/printer.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "platform/process_end.h"

namespace kova::platform {

namespace {

int printerFd = -1;
// Why there is no stream: the open's errno, or "not ready" before any open.
int openError = ENXIO;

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

void OpenPrinterStream(const char* device) {
  ClosePrinterStream();
  std::signal(SIGPIPE, SIG_IGN);
  // Non-blocking only for the open itself, so start-up cannot hang on it.
  int fd = ::open(device, O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    openError = errno;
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
  if (printerFd < 0) PrinterFailed(openError, place);
  // Line and line end go out together, so the printer never sees half a line end.
  std::string out;
  out.reserve(line.size() + 2);
  out.append(line);
  out.append("\r\n");
  const char* data = out.data();
  std::size_t left = out.size();
  while (left > 0) {
    ssize_t n = ::write(printerFd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      PrinterFailed(errno, place);
    }
    // No progress on a non-empty write: the device took nothing, a write fault.
    if (n == 0) PrinterFailed(EIO, place);
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

void ClosePrinterStream() {
  if (printerFd >= 0) ::close(printerFd);
  printerFd = -1;
  openError = ENXIO;
}

}  // namespace kova::platform
