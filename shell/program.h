// The program: start-up, the main loop between menu and viewer, shutdown.
#pragma once

namespace kova::shell {

// The banner painted above the command line at start-up.
inline constexpr const char* Banner =
    "^KOVA Newsletter Viewer v1.0 | Written by the ~KOVA developers";

// Runs KOVA on the started platform; ends the process.
[[noreturn]] void RunKova();

// Puts the state of the index and the session back as the process starts them, the heap
// blocks they hold given back; the platform's is StartPlatform's to reset, and a viewer's
// lines go with its state. For a process that runs KOVA more than once (the tests); call
// it before StartPlatform.
void ResetProgramState();

}  // namespace kova::shell
