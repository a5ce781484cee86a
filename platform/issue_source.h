// Where the files of an issue come from. Every name the issue holds (its index, the title
// image, the articles) is looked up and opened through an IssueSource, so nothing above it
// knows what kind of store the issue is in.
#pragma once

#include <string>
#include <string_view>

namespace kova::platform {

// How a look-up of a name ended.
enum class Found {
  Exact,       // the file, under the name asked for
  OtherCase,   // only a file whose name matches it ignoring case
  Missing,     // nothing under that name
  Outside,     // the name, or a link on its way, leads out of the issue
  NotRegular,  // a directory, a FIFO, a device
};

struct LookUp {
  Found found = Found::Missing;
  // When found, the name the issue holds the file under: the one asked for, or its match in
  // another case. It opens the same file again and names it in messages.
  std::string name;

  bool There() const { return found == Found::Exact || found == Found::OtherCase; }
};

class IssueSource {
 public:
  virtual ~IssueSource() = default;

  // Where a look-up of `name` ends, and why when it finds nothing to open. Only regular files
  // inside the issue are found; the exact name comes before another case of it.
  virtual LookUp Look(std::string_view name) const = 0;
  // Opens what Look finds for `name`, for reading; reads do not block on anything but the
  // file. The descriptor, which the caller closes, or -1 with errno set (ENOENT for a name
  // Look does not find).
  virtual int Open(std::string_view name) const = 0;
  // The size in bytes of what Open gives for `name`, or -1 with errno set.
  virtual long long Size(std::string_view name) const = 0;
};

// The issue in a directory: the current one, which the program enters before it reads
// anything of the issue, or one held by its descriptor. A name is resolved beneath the
// directory: the name rule of
// files.h, and no symbolic link that leads out of it (an absolute link target counts as
// leaving), by the kernel's openat2 where it has one, else by a walk of the links in user
// space; the exact name first, then the one entry of the directory that matches it ignoring
// case. So a crafted issue can neither read outside itself nor hang on a FIFO or a device.
class DirectorySource final : public IssueSource {
 public:
  // The issue in the current directory.
  DirectorySource() = default;
  // The issue in the directory `dirFd`, which the source takes over and closes: names are
  // resolved beneath it as beneath the current directory, so that a library opens the
  // issues of its folders without entering them.
  explicit DirectorySource(int dirFd);
  ~DirectorySource() override;
  DirectorySource(const DirectorySource&) = delete;
  DirectorySource& operator=(const DirectorySource&) = delete;
  DirectorySource(DirectorySource&& other) noexcept;
  DirectorySource& operator=(DirectorySource&&) = delete;

  LookUp Look(std::string_view name) const override;
  int Open(std::string_view name) const override;
  long long Size(std::string_view name) const override;

 private:
  // The directory names are resolved beneath: the one owned, else the current one.
  int Directory() const;

  int ownFd_ = -1;
};

// Test hook: false makes the look-ups keep names beneath the current directory by the walk
// in user space, as on a kernel without openat2. True by default.
void SetKernelBeneathLookup(bool useKernel);

}  // namespace kova::platform
