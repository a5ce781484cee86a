// The name rule of an issue as one table, for every caller that follows it: each name leads
// to a regular file of the issue, so the rule alone decides whether it is refused.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace kova::testing {

struct NameRuleCase {
  const char* what;
  // "{dir}" stands for the issue directory's absolute path, "{base}" for its last component.
  const char* name;
  bool leaves;
};

// clang-format off
inline constexpr NameRuleCase NameRuleCases[] = {
    {"plain name",                  "IN.TXT",               false},
    {"subdirectory",                "sub/IN.TXT",           false},
    {"dot step",                    "./IN.TXT",             false},
    {"double slash",                "sub//IN.TXT",          false},
    {"dots before a name",          "..IN",                 false},
    {"dots after a name",           "IN..",                 false},
    {"three dots",                  "...",                  false},
    {"three dots in a subdirectory", "sub/...",             false},
    {"parent step that comes back", "sub/../IN.TXT",        true},
    {"out and back in",             "../{base}/IN.TXT",     true},
    {"absolute name of a file inside", "{dir}/IN.TXT",      true},
};
// clang-format on

inline std::string NameInIssue(const NameRuleCase& c, const std::filesystem::path& issueDir) {
  std::string name = c.name;
  for (const auto& [mark, value] :
       {std::pair<std::string, std::string>{"{dir}", issueDir.string()},
        std::pair<std::string, std::string>{"{base}", issueDir.filename().string()}}) {
    for (std::size_t at; (at = name.find(mark)) != std::string::npos;)
      name.replace(at, mark.size(), value);
  }
  return name;
}

// The files the table's names lead to, each holding `bytes`.
inline void MakeNameRuleFiles(const std::filesystem::path& issueDir, const std::string& bytes) {
  std::filesystem::create_directories(issueDir / "sub");
  for (const char* name : {"IN.TXT", "sub/IN.TXT", "..IN", "IN..", "...", "sub/..."}) {
    std::ofstream(issueDir / name, std::ios::binary) << bytes;
  }
}

}  // namespace kova::testing
