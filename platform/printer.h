// The printer stream "LPT1": a device opened once at start-up and written a line at a
// time, straight through with no buffering.
#pragma once

#include <string_view>

namespace kova::platform {

// Opens `device` for writing (a relative path is taken in the current directory). Never
// creates it, appends to a regular file, and does not hang on a FIFO without a reader or
// a device that is not ready; a terminal line is switched to raw output, so every byte
// reaches the printer unchanged. A relative path is resolved without following symbolic
// links, since the directory decides what it names: a link is "not ready". The
// terminal the program runs on is never taken as the printer, whatever its path ("not
// ready" too, and its modes are left alone). A failure is not reported here: it is
// remembered and shows at the first PrintLine. Also ignores SIGPIPE, so a printer pipe that
// lost its reader fails the write instead of killing the process.
void OpenPrinterStream(const char* device);

// Sends the line's bytes unchanged and CR LF, waiting for the printer as long as it keeps
// taking bytes. When the write fails, or the open did, the process ends with run-time error
// 150 + PrinterErrorCode(errno) at `place` (the caller's), followed by the reason:
// "PLACE (printer not ready)"; a printer that takes nothing for the stall limit is a write
// fault (160). A Ctrl-Break while waiting ends the process as ServeBreak does.
void PrintLine(std::string_view line, std::string_view place);

// How long a printer may take no byte at all before PrintLine gives up on it.
constexpr int DefaultPrinterStallLimitMs = 30000;
// Tests shorten it; the program keeps the default.
void SetPrinterStallLimitMs(int ms);

// Whether `fd` is the terminal this process runs on: the same file or device as standard
// input, output or error, or the controlling terminal of its session.
bool IsOwnTerminal(int fd);

// Closes the stream; the next PrintLine fails as "not ready" until it is opened again.
void ClosePrinterStream();

// The critical-error code for an errno of the printer: 2 not ready, 9 out of paper,
// 10 write fault, 12 general failure.
int PrinterErrorCode(int err);

}  // namespace kova::platform
