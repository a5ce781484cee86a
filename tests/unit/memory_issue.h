// An issue held in memory, for the readers' tests: what a reader gets from its IssueSource
// and nothing of a directory.
#pragma once

#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <string_view>

#include "platform/issue_source.h"

namespace kova::testing {

class MemoryIssue final : public platform::IssueSource {
 public:
  // A file of the issue.
  void Put(const std::string& name, const std::string& bytes) { files_[name] = {bytes, 0}; }
  // A file that is there, but whose open fails with `error`.
  void PutUnopenable(const std::string& name, int error) { files_[name] = {{}, error}; }
  // A file that opens, but whose reads fail (it opens a directory).
  void PutUnreadable(const std::string& name) { files_[name] = {{}, Unreadable}; }
  // A name the look-up refuses, and why.
  void Refuse(const std::string& name, platform::Found why) { refused_[name] = why; }

  platform::LookUp Look(std::string_view name) const override {
    const std::string key(name);
    if (const auto it = refused_.find(key); it != refused_.end()) return {it->second, {}};
    if (files_.count(key) != 0) return {platform::Found::Exact, key};
    for (const auto& [stored, file] : files_) {
      if (::strcasecmp(stored.c_str(), key.c_str()) == 0) {
        return {platform::Found::OtherCase, stored};
      }
    }
    return {};
  }

  int Open(std::string_view name) const override {
    const File* file = Find(name);
    if (file == nullptr) return -1;
    if (file->error == Unreadable) return ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = ::memfd_create("issue-file", MFD_CLOEXEC);
    if (fd < 0) return -1;
    if (::write(fd, file->bytes.data(), file->bytes.size()) !=
            static_cast<ssize_t>(file->bytes.size()) ||
        ::lseek(fd, 0, SEEK_SET) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  long long Size(std::string_view name) const override {
    const File* file = Find(name);
    if (file == nullptr) return -1;
    return static_cast<long long>(file->bytes.size());
  }

 private:
  static constexpr int Unreadable = -1;
  struct File {
    std::string bytes;
    int error;  // of the open; 0 for none, Unreadable for a failing read
  };

  // The file Look finds for `name`; none, with errno set, when it finds nothing to open.
  const File* Find(std::string_view name) const {
    const platform::LookUp found = Look(name);
    if (!found.There()) {
      errno = ENOENT;
      return nullptr;
    }
    const File& file = files_.at(found.name);
    if (file.error > 0) {
      errno = file.error;
      return nullptr;
    }
    return &file;
  }

  std::map<std::string, File> files_;
  std::map<std::string, platform::Found> refused_;
};

}  // namespace kova::testing
