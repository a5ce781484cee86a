// KOVA: a full-screen reader for electronic newsletter issues.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/printer.h"
#include "platform/terminal/terminal_presenter.h"
#include "shell/program.h"

int main() {
  // Lives until the process ends: every way out goes through the platform.
  std::string refusal;
  static kova::platform::Presenter* terminal =
      kova::platform::MakeTerminalPresenter(refusal).release();
  if (!terminal) {
    std::fputs(refusal.c_str(), stderr);
    return 1;
  }
  kova::platform::StartPlatform(*terminal);
  // The last step of start-up; a printer that is not there shows when a line is printed.
  kova::platform::OpenPrinterStream(KOVA_PRINTER_DEVICE);
  kova::shell::RunKova();
}
