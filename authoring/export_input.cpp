#include "authoring/export_input.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "authoring/issue_bytes.h"
#include "platform/video.h"

namespace kova::authoring {

int OpenInput(const std::string& name) {
  if (name == "-") return STDIN_FILENO;
  return ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
}

int OpenOwnInput(const std::string& name) {
  if (name == "-") return ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  return OpenInput(name);
}

void CloseInput(int fd) {
  if (fd != STDIN_FILENO) ::close(fd);
}

std::string InputName(const std::string& name) {
  return name == "-" ? std::string("standard input") : name;
}

void Complain(int errFd, const std::string& name, int error) {
  WriteAll(errFd, "kova: " + name + ": " + std::strerror(error) + "\n");
}

int ReadTitleImageFile(const std::string& file, std::string& image, int errFd) {
  const int fd = OpenInput(file);
  // One byte more than an image tells a longer file from one of the right size.
  if (fd < 0 || !ReadUpTo(fd, platform::ScreenImageBytes + 1, image)) {
    Complain(errFd, InputName(file), errno);
    if (fd >= 0) CloseInput(fd);
    return ExitNoInput;
  }
  CloseInput(fd);
  if (image.size() < platform::ScreenImageBytes) {
    WriteAll(errFd, "kova: " + InputName(file) + ": not a title image: " +
                        std::to_string(image.size()) + " bytes, not 4000\n");
    return ExitDataError;
  }
  if (image.size() > platform::ScreenImageBytes) {
    // The reader shows the first 4000 bytes of a longer file, and so do the exports.
    WriteAll(errFd,
             "kova: " + InputName(file) + ": more than 4000 bytes: only the first 4000 are used\n");
    image.resize(platform::ScreenImageBytes);
  }
  return 0;
}

}  // namespace kova::authoring
