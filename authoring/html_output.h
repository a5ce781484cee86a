// The HTML export's folder and what is made in it. Every folder and file is made beneath
// the descriptor of the folder it is in, by a name that is no path (see html_names.h),
// never through a symbolic link and never into a file that is there: so nothing is written
// outside the export's folder, whatever stands in it.
#pragma once

#include <string>
#include <string_view>

namespace kova::authoring {

class OutputFolder {
 public:
  OutputFolder() = default;
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  OutputFolder(OutputFolder&& other) noexcept;
  OutputFolder& operator=(OutputFolder&& other) noexcept;
  ~OutputFolder();

  // The export's folder `path`: made, or, with `force`, one that is there already (which
  // is then written into). False, with why, when it is there without `force` or cannot be
  // made or opened.
  bool OpenRoot(const std::string& path, bool force, std::string& why);
  // A folder `name` in this one, made or (with force) there already; never a link to one.
  bool OpenFolder(std::string_view name, OutputFolder& folder, std::string& why) const;
  // File `name` in this one, created for writing; with force, a file (or link) of that name
  // there is removed first. The descriptor, or -1 with errno set.
  int CreateFile(std::string_view name) const;

  // How messages name this folder, and `name` in it.
  const std::string& Path() const { return path_; }
  std::string PathOf(std::string_view name) const;

 private:
  int fd_ = -1;
  bool force_ = false;
  std::string path_;
};

}  // namespace kova::authoring
