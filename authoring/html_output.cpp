/*
 * Makes folders and files beneath open folder descriptors. OpenRoot starts from a path and fixes
 * the force setting; OpenFolder hands that setting down and opens the child relative to its own
 * descriptor, as CreateFile does, so an object must have been opened by one of the two before
 * anything is made in it. Each object owns its descriptor and closes it when destroyed. Nothing
 * here is opened through path_, which serves Path and PathOf.
 */
#include "authoring/html_output.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kova::authoring {

namespace {

constexpr mode_t FolderMode = 0755, FileMode = 0644;

// Reads errno, so it must run before another call can change it.
std::string Why(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

// The source is left with -1, so a moved descriptor is not closed twice.
OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), force_(other.force_), path_(std::move(other.path_)) {}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    force_ = other.force_;
    path_ = std::move(other.path_);
  }
  return *this;
}

OutputFolder::~OutputFolder() {
  if (fd_ >= 0) ::close(fd_);
}

bool OutputFolder::OpenRoot(const std::string& path, bool force, std::string& why) {
  force_ = force;
  path_ = path;
  constexpr int Flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  if (::mkdir(path.c_str(), FolderMode) == 0) {
    // Made here: what is opened must be that folder, not a link put in its place since.
    fd_ = ::open(path.c_str(), Flags | O_NOFOLLOW);
  } else if (errno == EEXIST && !force) {
    why = "is there already (--force writes into it)";
    return false;
  } else if (errno == EEXIST) {
    // The user's own folder, by the path the user gave.
    fd_ = ::open(path.c_str(), Flags);
  } else {
    why = Why("cannot be made");
    return false;
  }
  if (fd_ < 0) why = Why("cannot be opened");
  return fd_ >= 0;
}

bool OutputFolder::OpenFolder(std::string_view name, OutputFolder& folder, std::string& why) const {
  const std::string entry(name);
  folder.force_ = force_;
  folder.path_ = PathOf(name);
  // With force an EEXIST passes here whatever the entry is; the openat below then refuses it if it
  // is a file or a link.
  if (::mkdirat(fd_, entry.c_str(), FolderMode) != 0 && (errno != EEXIST || !force_)) {
    why = Why("cannot be made");
    return false;
  }
  folder.fd_ = ::openat(fd_, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder.fd_ < 0) why = Why("cannot be opened");
  return folder.fd_ >= 0;
}

int OutputFolder::CreateFile(std::string_view name) const {
  const std::string entry(name);
  // Removing takes away a link itself, never what it points to; a folder is not removed.
  if (force_ && ::unlinkat(fd_, entry.c_str(), 0) != 0 && errno != ENOENT) return -1;
  // O_EXCL makes this fail with EEXIST when the name is there without force, or has come back
  // since the removal.
  return ::openat(fd_, entry.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  FileMode);
}

std::string OutputFolder::PathOf(std::string_view name) const {
  std::string path = path_;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + std::string(name);
}

}  // namespace kova::authoring
