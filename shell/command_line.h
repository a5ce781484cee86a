// The command line: `kova [OPTION]... [PATH]...`, read with GNU conventions.
#pragma once

#include <string>
#include <vector>

namespace kova::shell {

enum class RunMode { Read, Help, Version, Text, Ansi, Html, Check, Search, Forget, UsageError };

struct CommandLine {
  RunMode mode = RunMode::Read;
  // What Read and Search read: issue directories, archives, libraries of them, an article
  // file; none is the current directory. Check takes at most one.
  std::vector<std::string> paths;
  std::string searchText;  // --search's text
  bool noState = false;    // --no-state: the reading state is neither read nor written
  bool ice = false;        // --ice: bit 7 of an attribute is a bright background, no blink
  bool force = false;      // --force: --html may write into an existing folder
  // Where Print sends the article: the option, else the environment; empty for the
  // build's own device.
  std::string printer;
  // The articles of --text, --ansi and --html; for --html of a library, its folder and then
  // the paths.
  std::vector<std::string> files;
  std::string image;    // --image: a title image instead of articles
  bool strict = false;  // --strict: Check fails on a warning too
  bool json = false;    // --format=json: Check writes JSON, not text
  std::string error;    // for UsageError: what was wrong, without "kova: "
};

// Reads `argv` (not changed) with `envPrinter` the value of KOVA_PRINTER, or null. Pure:
// prints nothing, reads no other state, and may be called any number of times.
CommandLine ParseCommandLine(int argc, const char* const argv[], const char* envPrinter);

// The exit code of a mode that ends at once: 0 for Help and Version, 64 for UsageError.
inline constexpr int UsageExitCode = 64;

// What --help writes, naming `defaultPrinter` as the printer when none is given.
std::string HelpText(const std::string& defaultPrinter);
// What a usage error writes: the error, the usage line and where to look further.
std::string UsageErrorText(const std::string& error);
// What --version writes.
std::string VersionText();

}  // namespace kova::shell
