// KOVA: a full-screen reader for electronic newsletter issues.
#include <cstdio>
#include <memory>

#include "platform/platform.h"
#include "platform/printer.h"
#include "platform/terminal/terminal_presenter.h"
#include "shell/program.h"

int main() {
  // Lives until the process ends: every way out goes through the platform.
  static kova::platform::Presenter* terminal = kova::platform::MakeTerminalPresenter().release();
  if (!terminal) {
    std::fputs(
        "kova: needs a terminal: standard input and output must be one, and TERM "
        "must name a terminal type this system knows.\n",
        stderr);
    return 1;
  }
  kova::platform::StartPlatform(*terminal);
  // The last step of start-up; a printer that is not there shows when a line is printed.
  kova::platform::OpenPrinterStream(KOVA_PRINTER_DEVICE);
  kova::shell::RunKova();
}
