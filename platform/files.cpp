/*
 * Judges and tidies path names as text, and moves whole buffers through read and write. The name
 * functions walk a path one slash-separated step at a time and open no file; SecondLook leaves the
 * check of a candidate to its caller's isRegular. The two transfer loops carry on after a short
 * count or EINTR.
 */
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <unistd.h>

namespace kova::platform {

bool LeavesDirectory(std::string_view name) {
  if (!name.empty() && name.front() == '/') return true;
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    // Only a whole step counts: "a/../b" leaves, "a..b" does not.
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

std::string AbsolutePath(std::string_view path) {
  if (path.empty()) return {};
  std::string whole;
  if (path.front() != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return {};
    whole = cwd;
    whole += '/';
  }
  whole += path;
  std::vector<std::string_view> steps;
  // Overwritten at every step, so the last one decides: "/a/./b/../c/" keeps the steps a and c,
  // ends on an empty step and becomes "/a/c/".
  bool trailing = false;
  // The steps are views into whole, which must not change from here on.
  const std::string_view all = whole;
  for (std::size_t start = 0; start <= all.size();) {
    std::size_t end = all.find('/', start);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view step = all.substr(start, end - start);
    start = end + 1;
    // A last step of "." or "..", or a slash at the end, leaves the path naming a folder.
    trailing = step == "." || step == ".." || (step.empty() && start >= all.size());
    if (step.empty() || step == ".") continue;
    if (step == "..") {
      if (!steps.empty()) steps.pop_back();  // above the root is the root
      continue;
    }
    steps.push_back(step);
  }
  std::string normal;
  for (const std::string_view step : steps) {
    normal += '/';
    normal += step;
  }
  if (normal.empty() || trailing) normal += '/';
  return normal;
}

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

}  // namespace

std::optional<std::string> SecondLook(std::string_view name, std::vector<std::string> entries,
                                      const std::function<bool(const std::string&)>& isRegular) {
  if (name.find('/') != std::string_view::npos) return std::nullopt;
  std::erase_if(entries, [name](const std::string& e) { return !SameIgnoringCase(e, name); });
  // Capitals sort before small letters, so with both "README" and "Readme" in the folder, "README"
  // is tried first.
  std::sort(entries.begin(), entries.end());
  for (const std::string& e : entries)
    if (isRegular(e)) return e;
  return std::nullopt;
}

long ReadFull(int fd, void* buffer, std::size_t size) {
  auto* at = static_cast<unsigned char*>(buffer);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, at + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    // The bytes read before the failure are in the buffer, but their count is lost to the caller.
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
}

bool WriteFull(int fd, const char* data, std::size_t length) noexcept {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace kova::platform
