// The program: start-up, the main loop between menu and viewer, shutdown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "library/library_issue.h"
#include "library/reading_state.h"
#include "platform/issue_source.h"

namespace kova::shell {

// The banner painted above the command line at start-up.
inline constexpr const char* Banner =
    "^KOVA Newsletter Viewer v1.0 | Written by the ~KOVA developers";

// Runs KOVA on the started platform on the issue `issue`, which the user named
// `issueName`; ends the process.
[[noreturn]] void RunKova(const platform::IssueSource& issue, std::string_view issueName);

// Runs the viewer on the one article file `name` of the directory `dirFd` (which it takes
// over), named `dirName`, on the started platform; ends the process, with exit code 0 at
// Escape.
[[noreturn]] void RunArticle(int dirFd, const std::string& name, std::string_view dirName);

// Runs the library of `issues` on the started platform, its reading state at `place`; ends
// the process with exit code 0 when the reader leaves it.
[[noreturn]] void RunLibrary(const std::vector<library::LibraryIssue>& issues,
                             const library::StatePlace& place);

}  // namespace kova::shell
