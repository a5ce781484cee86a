// The printer stream "LPT1": a device opened once at start-up and written a line at a
// time, straight through with no buffering; or a shell command started for each print and
// fed the lines on its standard input.
#pragma once

#include <string_view>

namespace kova::platform {

// What one print is of. A printer command learns it through its environment: KOVA_TITLE,
// KOVA_ARTICLE and KOVA_ISSUE hold these, and KOVA the running program's path, so that a
// command can call it back ("$KOVA" --text) before it is installed. Each replaces what the
// process inherited under that name.
struct PrintJob {
  std::string_view title;    // the article's title as the menu shows it, in UTF-8
  std::string_view article;  // the article's file name
  std::string_view issue;    // the issue's path or archive
};

// Who named a printer: the build, with its default device, or the user (an option, the
// environment).
enum class PrinterNamedBy { Build, User };

// The directory the program started in, kept open from before it changed into the issue's;
// -1, as at first, for the current directory. A command runs there, and a relative path
// the user named is taken from there, as they meant it.
void SetPrinterStartDirectory(int dirFd);

// Opens `device` for writing: an absolute path as it stands; a relative one the user
// named in the start directory, like any path they give; the build's relative default in
// the current directory (below). Never creates it, appends to a regular file, and does not
// hang on a FIFO without a reader or a device that is not ready; a terminal line is
// switched to raw output, so every byte reaches the printer unchanged. The build's
// relative default is resolved without following symbolic links, since the issue's
// directory decides what it names: a link is "not ready", and so is anything there but a
// character device, a FIFO or a regular file with no other hard link. The terminal the
// program runs on is never taken as the printer, whatever its path ("not ready" too, and
// its modes are left alone). A failure is not reported here: it is remembered and shows at
// the first PrintLine. Also ignores SIGPIPE, so a printer pipe that lost its reader fails
// the write instead of killing the process.
//
// "|COMMAND" names no device: COMMAND is run by /bin/sh -c at the first PrintLine of a
// print, never here, in the start directory and a session of its own, its standard input
// the printed bytes, its standard output and error /dev/null (unless COMMAND redirects
// them), every signal at its default, no other descriptor of this process, and the
// environment of this process with that line's PrintJob in it. A command
// that cannot be started is "not ready"; one that exits with anything but 0 or stops
// reading its input before the end is a general failure (162), once EndPrintJob or a
// failed write shows it. The shell's own answers that it could not run COMMAND (126, 127)
// count as "not ready". A command given up on (a failure while it runs, a stall) or still
// running as the process ends, by any way, is ended with its whole process group: SIGTERM,
// then SIGKILL after a short grace.
void OpenPrinterStream(const char* device, PrinterNamedBy namedBy = PrinterNamedBy::Build);

// Sends the line's bytes unchanged and CR LF, waiting for the printer as long as it keeps
// taking bytes. When the write fails, or the open did, the process ends with run-time error
// 150 + PrinterErrorCode(errno) at `place` (the caller's), followed by the reason:
// "PLACE (printer not ready)"; a printer that takes nothing for the stall limit is a write
// fault (160). A Ctrl-Break while waiting ends the process as ServeBreak does. `job` is
// what the print is of, which a command the line starts is told.
void PrintLine(std::string_view line, std::string_view place, const PrintJob& job = {});

// The end of one print: a device is left open; a command gets the end of its input and is
// waited for, and the process ends with the printer's run-time error at `place` when it
// failed (as PrintLine does), or with a write fault when it neither reads nor ends within
// the stall limit. Nothing is done when no line was printed since the last end.
void EndPrintJob(std::string_view place);

// How long a printer may take no byte at all before PrintLine gives up on it.
constexpr int DefaultPrinterStallLimitMs = 30000;
// Tests shorten it; the program keeps the default.
void SetPrinterStallLimitMs(int ms);

// Whether `fd` is the terminal this process runs on: the same file or device as standard
// input, output or error, or the controlling terminal of its session.
bool IsOwnTerminal(int fd);

// Closes the stream (a command's input too, which is then not waited for); the next
// PrintLine fails as "not ready" until it is opened again.
void ClosePrinterStream();

// The critical-error code for an errno of the printer: 2 not ready, 9 out of paper,
// 10 write fault, 12 general failure.
int PrinterErrorCode(int err);

}  // namespace kova::platform
