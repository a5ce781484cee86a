/*
 * Creates a uniquely named directory under the system's temporary path, writes files into it byte
 * for byte, and deletes the whole tree on destruction.
 */
#include "tests/e2e/issue_dir.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

namespace kova::e2e {

IssueDir::IssueDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kova-e2e-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so pattern is the real path only after this succeeds.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = pattern;
}

IssueDir::~IssueDir() {
  // With an error_code, remove_all reports failure there instead of throwing from the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void IssueDir::WriteIndex(const std::vector<std::string>& lines) const {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  WriteFile("KOVA.DAT", text);
}

void IssueDir::WriteFile(const std::string& name, std::string_view bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + (path_ / name).string());
}

}  // namespace kova::e2e
