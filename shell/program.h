// The program: start-up, the main loop between menu and viewer, shutdown.
#pragma once

namespace kova::shell {

// The banner painted above the command line at start-up.
inline constexpr const char* Banner =
    "^KOVA Newsletter Viewer v1.0 | Written by the ~KOVA developers";

// Runs KOVA on the started platform; ends the process.
[[noreturn]] void RunKova();

}  // namespace kova::shell
