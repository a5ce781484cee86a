// The printer stream "LPT1": a device opened once at start-up and written a line at a
// time, straight through with no buffering.
#pragma once

#include <string_view>

namespace kova::platform {

// Opens `device` for writing (a relative path is taken in the current directory). Never
// creates it, appends to a regular file, and does not hang on a FIFO without a reader or
// a device that is not ready; a terminal line is switched to raw output, so every byte
// reaches the printer unchanged. A failure is not reported here: it is remembered and shows
// at the first PrintLine. Also ignores SIGPIPE, so a printer pipe that lost its reader
// fails the write instead of killing the process.
void OpenPrinterStream(const char* device);

// Sends the line's bytes unchanged and CR LF in one write, waiting for the printer. When
// the write fails, or the open did, the process ends with run-time error
// 150 + PrinterErrorCode(errno) at `place` (the caller's), followed by the reason:
// "PLACE (printer not ready)".
void PrintLine(std::string_view line, std::string_view place);

// Closes the stream; the next PrintLine fails as "not ready" until it is opened again.
void ClosePrinterStream();

// The critical-error code for an errno of the printer: 2 not ready, 9 out of paper,
// 10 write fault, 12 general failure.
int PrinterErrorCode(int err);

}  // namespace kova::platform
