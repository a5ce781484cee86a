// The names the HTML export gives its files and folders, made from an article's file name
// or an issue's place: only letters, digits, "-", "_" and "." (so a name is its own URL and
// means the same on every file system), never a path, "..", a hidden or a device name, and
// unique within their folder ignoring case, so that no two meet on a file system that
// ignores it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kova::authoring {

// `name` made safe: each other byte (a "/", a control or reserved character, a byte past
// ASCII) as "_", a leading or trailing "." as "_", a device name of the old systems (CON,
// NUL, COM1, ...) with "_" before it, and at most 64 bytes; `fallback` for an empty name.
std::string SafeName(std::string_view name, std::string_view fallback);

// The names of one folder, handed out once each.
class FolderNames {
 public:
  // A folder whose `reserved` names (already safe) are taken before any is handed out.
  explicit FolderNames(std::vector<std::string> reserved = {});

  // SafeName(wanted, fallback) + `suffix`, or, when a name handed out or reserved is that
  // ignoring case, the first of "-2", "-3", ... before the suffix that is not.
  std::string Claim(std::string_view wanted, std::string_view fallback, std::string_view suffix);

 private:
  bool Taken(const std::string& name) const;

  std::vector<std::string> taken_;  // lower case
};

}  // namespace kova::authoring
