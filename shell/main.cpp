// KOVA: a full-screen reader for electronic newsletter issues.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "authoring/issue_check.h"
#include "authoring/text_export.h"
#include "platform/issue_source.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "platform/terminal/terminal_presenter.h"
#include "shell/command_line.h"
#include "shell/program.h"

namespace {

// Output that cannot be written, as for the text export and the checker.
constexpr int OutputError = 74;

// For the modes that only write text: a failed write (a full disk, a closed pipe) must not
// end as success.
int WriteOut(const std::string& text, FILE* stream, int code) {
  std::fputs(text.c_str(), stream);
  if (std::fflush(stream) != 0 || std::ferror(stream)) {
    std::fprintf(stderr, "kova: write error: %s\n", std::strerror(errno));
    return OutputError;
  }
  return code;
}

// Into the issue's directory, so that every name in it resolves as in a start there.
bool EnterIssue(const std::string& dir) {
  if (dir.empty() || ::chdir(dir.c_str()) == 0) return true;
  std::fprintf(stderr, "kova: cannot enter '%s': %s\n", dir.c_str(), std::strerror(errno));
  return false;
}

constexpr int CannotOpenInput = 66;

}  // namespace

int main(int argc, char** argv) {
  using kova::shell::RunMode;
  const kova::shell::CommandLine command =
      kova::shell::ParseCommandLine(argc, argv, std::getenv("KOVA_PRINTER"));
  switch (command.mode) {
    case RunMode::Help: return WriteOut(kova::shell::HelpText(KOVA_PRINTER_DEVICE), stdout, 0);
    case RunMode::Version: return WriteOut(kova::shell::VersionText(), stdout, 0);
    case RunMode::UsageError:
      return WriteOut(kova::shell::UsageErrorText(command.error), stderr,
                      kova::shell::UsageExitCode);
    case RunMode::Text:
    case RunMode::Ansi: {
      const char* noColor = std::getenv("NO_COLOR");
      const bool plain = command.mode == RunMode::Text || (noColor != nullptr && *noColor != '\0');
      const auto style =
          plain ? kova::authoring::ExportStyle::Text : kova::authoring::ExportStyle::Ansi;
      if (!command.image.empty())
        return kova::authoring::ExportTitleImage(command.image, style, STDOUT_FILENO,
                                                 STDERR_FILENO);
      return kova::authoring::ExportArticles(command.files, style, STDOUT_FILENO, STDERR_FILENO);
    }
    case RunMode::Check:
      if (!EnterIssue(command.issueDir)) return CannotOpenInput;
      return kova::authoring::CheckIssue(kova::platform::DirectorySource(), STDOUT_FILENO,
                                         STDERR_FILENO);
    case RunMode::Read: break;
  }

  // The user's relative printer and a printer command belong where the user started kova.
  kova::platform::SetPrinterStartDirectory(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!EnterIssue(command.issueDir)) return CannotOpenInput;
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
  if (command.printer.empty()) {
    kova::platform::OpenPrinterStream(KOVA_PRINTER_DEVICE);
  } else {
    kova::platform::OpenPrinterStream(command.printer.c_str(),
                                      kova::platform::PrinterNamedBy::User);
  }
  kova::shell::RunKova();
}
