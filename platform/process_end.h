// The one way the process ends, and the console writer whose text is held while the
// program's text screen is up.
#pragma once

#include <string_view>

namespace kova::platform {

// Puts the device back, writes the held console text, exits with `code`.
[[noreturn]] void EndProcess(int code);
// "Runtime error NNN at PLACE." on the console, then EndProcess(code).
[[noreturn]] void RunTimeError(int code, std::string_view place);

// Console output (to standard error, after the terminal is put back). A pending
// Ctrl-Break ends the process here.
void WriteConsole(std::string_view text);
// What has been written and not yet sent (tests read it).
std::string_view HeldConsoleText();

// Ctrl-Break (SIGINT): pending until the next key read or console output.
bool BreakPending();
// "^C", exit 255 if a Ctrl-Break is pending.
void ServeBreak();

// Tests and fuzz targets: called with the exit code before the process ends; it may
// leave by throwing, in which case nothing else is done.
using ProcessEndHook = void (*)(int code);
void SetProcessEndHook(ProcessEndHook hook);

// Called first as the process ends, whichever way (EndProcess, an ending signal's handler),
// so that a child still running (a printer command) does not outlive it. It may run inside
// a signal handler: it must be async-signal-safe.
using EndChildrenHook = void (*)();
void SetEndChildrenHook(EndChildrenHook hook);

// Signal handlers for SIGINT, SIGTERM, SIGHUP, SIGQUIT, the crash signals and every other
// signal, still at its default, whose default action ends the process (SIGALRM, SIGUSR1,
// the real-time signals, ...): the terminal is put back, then the process dies by it.
void InstallProcessEndHandlers();
void ResetConsole();

}  // namespace kova::platform
