// A fresh directory per test holding one newsletter issue, removed afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kova::e2e {

class IssueDir {
 public:
  IssueDir();
  ~IssueDir();
  IssueDir(const IssueDir&) = delete;
  IssueDir& operator=(const IssueDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // KOVA.DAT with these lines, each ended by CR LF as the issues are written.
  void WriteIndex(const std::vector<std::string>& lines) const;
  void WriteFile(const std::string& name, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

}  // namespace kova::e2e
