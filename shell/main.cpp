// KOVA: a full-screen reader for electronic newsletter issues.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "authoring/html_export.h"
#include "authoring/issue_check.h"
#include "authoring/library_grep.h"
#include "authoring/text_export.h"
#include "index/index_file.h"
#include "library/collection.h"
#include "library/reading_state.h"
#include "platform/cp437.h"
#include "platform/issue_source.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "platform/terminal/terminal_presenter.h"
#include "shell/command_line.h"
#include "shell/program.h"

namespace {

namespace library = kova::library;
using kova::shell::CommandLine;

// Output that cannot be written, as for the text export and the checker.
constexpr int OutputError = 74;
constexpr int CannotOpenInput = 66;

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

// A note of the reading state, for standard error: the bar's highlight mark dropped.
void SayNote(const std::string& note) {
  if (note.empty()) return;
  std::fprintf(stderr, "kova: %s\n", note.c_str() + (note.front() == '^' ? 1 : 0));
}

library::StatePlace StatePlaceOf(const CommandLine& command) {
  return library::FindStatePlace(library::ProcessStateEnvironment(), command.noState);
}

// Names on standard error each path the walk could not read; false when there was one.
bool AllPathsRead(const library::Collection& found) {
  bool all = true;
  for (const library::PathFound& path : found.paths) {
    if (path.kind != library::PathKind::Missing && path.kind != library::PathKind::Unreadable)
      continue;
    std::fprintf(stderr, "kova: cannot read '%s': %s\n", path.path.c_str(), path.note.c_str());
    all = false;
  }
  return all;
}

int Search(const CommandLine& command) {
  const std::vector<std::string> paths =
      command.paths.empty() ? std::vector<std::string>{"."} : command.paths;
  const library::Collection found = library::WalkPaths(paths);
  bool all = AllPathsRead(found);
  for (const library::PathFound& path : found.paths) {
    if (path.kind != library::PathKind::ArticleFile) continue;
    std::fprintf(stderr, "kova: '%s' is no issue, archive or folder of issues\n",
                 path.path.c_str());
    all = false;
  }
  // The text as the articles spell it: typed in UTF-8, the code page's bytes; other bytes
  // are taken as they are.
  const std::string text =
      kova::platform::Cp437FromUtf8(command.searchText).value_or(command.searchText);
  const int code = kova::authoring::SearchLibrary(found.issues, text, STDOUT_FILENO, STDERR_FILENO);
  return all || code == OutputError ? code : CannotOpenInput;
}

// --html: one page of an article (standard input without one) or a title image to standard
// output, or a folder of pages for the issues of the paths after it.
int Html(const CommandLine& command) {
  if (!command.image.empty())
    return kova::authoring::ExportHtmlImage(command.image, command.ice, STDOUT_FILENO,
                                            STDERR_FILENO);
  const std::vector<std::string>& files = command.files;
  if (files.empty() || files.front() == "-")
    return kova::authoring::ExportHtmlArticle("-", command.ice, STDOUT_FILENO, STDERR_FILENO);
  if (files.size() == 1) {
    const library::Collection one = library::WalkPaths({files.front()});
    if (one.paths.front().kind == library::PathKind::ArticleFile)
      return kova::authoring::ExportHtmlArticle(files.front(), command.ice, STDOUT_FILENO,
                                                STDERR_FILENO);
  }
  std::vector<std::string> paths(files.begin() + 1, files.end());
  if (paths.empty()) paths.emplace_back(".");
  const library::Collection found = library::WalkPaths(paths);
  if (!AllPathsRead(found)) return CannotOpenInput;
  return kova::authoring::ExportHtmlLibrary(
      found.issues, {.outDir = files.front(), .force = command.force, .ice = command.ice},
      STDERR_FILENO);
}

// Starts the platform on the terminal, the printer as the command line names it.
void StartTerminal(const CommandLine& command) {
  // Lives until the process ends: every way out goes through the platform.
  std::string refusal;
  static kova::platform::Presenter* terminal =
      kova::platform::MakeTerminalPresenter(refusal, command.ice).release();
  if (!terminal) {
    std::fputs(refusal.c_str(), stderr);
    std::exit(1);
  }
  kova::platform::StartPlatform(*terminal);
  // The last step of start-up; a printer that is not there shows when a line is printed.
  if (command.printer.empty()) {
    kova::platform::OpenPrinterStream(KOVA_PRINTER_DEVICE);
  } else {
    kova::platform::OpenPrinterStream(command.printer.c_str(),
                                      kova::platform::PrinterNamedBy::User);
  }
}

// The one issue in the directory `dir` (the current one when empty), as KOVA always read it.
int ReadIssueDirectory(const CommandLine& command, const std::string& dir) {
  if (!EnterIssue(dir)) return CannotOpenInput;
  StartTerminal(command);
  kova::shell::RunKova(kova::platform::DirectorySource(), dir.empty() ? "." : dir);
}

// One article file: shown in the viewer, or written as --text writes it where standard
// output is no terminal.
int ReadArticleFile(const CommandLine& command, const std::string& path) {
  if (::isatty(STDOUT_FILENO) == 0)
    return kova::authoring::ExportArticles({path}, kova::authoring::ExportStyle::Text,
                                           STDOUT_FILENO, STDERR_FILENO);
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  // As a print names it: without the slash, but for the root.
  const std::string dirName =
      slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    std::fprintf(stderr, "kova: cannot read '%s': %s\n", path.c_str(), std::strerror(errno));
    return CannotOpenInput;
  }
  StartTerminal(command);
  kova::shell::RunArticle(dirFd, name, dirName);
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True when `path` is a directory that holds an index, by the issue's own name rule.
bool HoldsIndex(const std::string& path) {
  const int dirFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return false;
  const kova::platform::DirectorySource issue(dirFd);
  return issue.Look(kova::index::IndexFileName).There();
}

int Read(const CommandLine& command) {
  if (command.paths.empty()) return ReadIssueDirectory(command, "");
  // One issue directory is read as it always was, without a walk that would read its index
  // and title image once more before the program reads them.
  if (command.paths.size() == 1 && HoldsIndex(command.paths.front()))
    return ReadIssueDirectory(command, command.paths.front());
  const library::Collection found = library::WalkPaths(command.paths);
  if (command.paths.size() == 1) {
    const std::string& path = command.paths.front();
    switch (found.paths.front().kind) {
      case library::PathKind::Missing:
      case library::PathKind::Unreadable:
        // As it always was: the directory that cannot be entered, and why.
        if (!EnterIssue(path)) return CannotOpenInput;
        break;
      case library::PathKind::ArticleFile: return ReadArticleFile(command, path);
      case library::PathKind::Issue:
        // A folder of one issue is read from inside it, exactly as it always was.
        if (IsDirectory(path) || found.issues.size() != 1) return ReadIssueDirectory(command, path);
        break;
      default:
        // A folder that holds no issue at all is one without its index: the reader says so.
        if (found.issues.empty() && IsDirectory(path)) return ReadIssueDirectory(command, path);
        break;
    }
  }
  if (!AllPathsRead(found)) return CannotOpenInput;
  for (const library::PathFound& path : found.paths) {
    if (path.kind != library::PathKind::ArticleFile) continue;
    std::fprintf(stderr, "kova: '%s' is no issue, archive or folder of issues\n",
                 path.path.c_str());
    return CannotOpenInput;
  }
  if (found.issues.empty()) {
    std::fprintf(stderr, "kova: no issue found in %s\n",
                 command.paths.size() == 1 ? ("'" + command.paths.front() + "'").c_str()
                                           : "the paths given");
    return CannotOpenInput;
  }
  if (command.paths.size() == 1 && found.paths.front().kind == library::PathKind::Issue) {
    // An archive of one issue is that issue, with its exit codes.
    std::string why;
    const std::unique_ptr<kova::platform::IssueSource> issue = found.issues.front().Open(why);
    if (!issue) {
      std::fprintf(stderr, "kova: cannot read '%s': %s\n", command.paths.front().c_str(),
                   why.c_str());
      return CannotOpenInput;
    }
    StartTerminal(command);
    kova::shell::RunKova(*issue, command.paths.front());
  }
  const library::StatePlace place = StatePlaceOf(command);
  StartTerminal(command);
  kova::shell::RunLibrary(found.issues, place);
}

}  // namespace

int main(int argc, char** argv) {
  // The archive library turns each entry's date into local time; with TZ unset the C
  // library looks at /etc/localtime again on every call, half of a large library's walk.
  // Naming the same zone once keeps the time and changes nothing a user sees.
  ::setenv("TZ", ":/etc/localtime", 0);
  using kova::shell::RunMode;
  const CommandLine command =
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
        return kova::authoring::ExportTitleImage(command.image, style, STDOUT_FILENO, STDERR_FILENO,
                                                 command.ice);
      return kova::authoring::ExportArticles(command.files, style, STDOUT_FILENO, STDERR_FILENO,
                                             command.ice);
    }
    case RunMode::Html: return Html(command);
    case RunMode::Check: {
      // Each file named by the path given, as the user can reach it from here.
      const kova::authoring::CheckOptions options{
          .issuePath = command.paths.empty() ? "" : command.paths.front(),
          .strict = command.strict,
          .format = command.json ? kova::authoring::ReportFormat::Json
                                 : kova::authoring::ReportFormat::Text};
      if (!EnterIssue(options.issuePath)) return CannotOpenInput;
      return kova::authoring::CheckIssue(kova::platform::DirectorySource(), options, STDOUT_FILENO,
                                         STDERR_FILENO);
    }
    case RunMode::Search: return Search(command);
    case RunMode::Forget: {
      const std::string note = library::ForgetReadingState(StatePlaceOf(command));
      SayNote(note);
      return note.empty() || note == library::StateOffNote ? 0 : 1;
    }
    case RunMode::Read: break;
  }
  // The user's relative printer and a printer command belong where the user started kova.
  kova::platform::SetPrinterStartDirectory(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  return Read(command);
}
