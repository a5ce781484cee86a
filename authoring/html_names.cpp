/*
 * Turns free text into plain names for files and folders. SafeName works on one name alone: it
 * cuts it, replaces bytes, mends the ends and then tests for device names. FolderNames adds the
 * memory of one folder: Claim runs SafeName, tries numbers until Taken finds no match, and records
 * the result in lower case.
 */
#include "authoring/html_names.h"

#include <algorithm>
#include <utility>

namespace kova::authoring {

namespace {

constexpr std::size_t MaxNameBytes = 64;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
  return lower;
}

bool Kept(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

// The names the old systems give their devices, which mean the device whatever extension
// follows them.
bool DeviceName(std::string_view name) {
  // A device name counts up to its first dot, so "NUL.tar.gz" is tested as "nul"; without a dot,
  // find gives npos and the whole name is tested.
  const std::string stem = Lowered(name.substr(0, name.find('.')));
  static constexpr std::string_view Devices[] = {"con", "prn", "aux", "nul", "clock$"};
  if (std::find(std::begin(Devices), std::end(Devices), stem) != std::end(Devices)) return true;
  return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) &&
         stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

std::string SafeName(std::string_view name, std::string_view fallback) {
  std::string safe;
  for (char c : name.substr(0, MaxNameBytes)) safe += Kept(c) ? c : '_';
  // An empty fallback ends as "_", so front() and back() below have a byte to read.
  if (safe.empty()) safe = SafeName(fallback, "_");
  // No hidden file, no "." or "..", no name a file system drops a dot from.
  if (safe.front() == '.') safe.front() = '_';
  if (safe.back() == '.') safe.back() = '_';
  if (DeviceName(safe)) safe.insert(0, "_");
  return safe;
}

FolderNames::FolderNames(std::vector<std::string> reserved) {
  for (const std::string& name : reserved) taken_.push_back(Lowered(name));
}

bool FolderNames::Taken(const std::string& name) const {
  return std::find(taken_.begin(), taken_.end(), Lowered(name)) != taken_.end();
}

std::string FolderNames::Claim(std::string_view wanted, std::string_view fallback,
                               std::string_view suffix) {
  const std::string stem = SafeName(wanted, fallback);
  std::string name = stem + std::string(suffix);
  // With "readme.html" taken, "README" and ".html" give "README-2.html"; the name handed out keeps
  // its case.
  for (int n = 2; Taken(name); ++n) name = stem + "-" + std::to_string(n) + std::string(suffix);
  taken_.push_back(Lowered(name));
  return name;
}

}  // namespace kova::authoring
