#include "shell/command_line.h"

#include <getopt.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace kova::shell {

namespace {

// Long options without a short form.
enum : int {
  TextOption = 256,
  AnsiOption,
  CheckOption,
  ImageOption,
  SearchOption,
  ForgetOption,
  NoStateOption,
  HtmlOption,
  IceOption,
  ForceOption,
  StrictOption,
  FormatOption
};

// clang-format off
const option LongOptions[] = {
    {"help",    no_argument,       nullptr, 'h'},
    {"version", no_argument,       nullptr, 'V'},
    {"printer", required_argument, nullptr, 'p'},
    {"text",    no_argument,       nullptr, TextOption},
    {"ansi",    no_argument,       nullptr, AnsiOption},
    {"check",   no_argument,       nullptr, CheckOption},
    {"image",   required_argument, nullptr, ImageOption},
    {"search",  required_argument, nullptr, SearchOption},
    {"forget",  no_argument,       nullptr, ForgetOption},
    {"no-state", no_argument,      nullptr, NoStateOption},
    {"html",    no_argument,       nullptr, HtmlOption},
    {"ice",     no_argument,       nullptr, IceOption},
    {"force",   no_argument,       nullptr, ForceOption},
    {"strict",  no_argument,       nullptr, StrictOption},
    {"format",  required_argument, nullptr, FormatOption},
    {nullptr,   0,                 nullptr, 0},
};
// clang-format on

// Leading ':' tells a missing argument from an unknown option; '+' is not given, so
// options may follow the operands, as GNU programs take them.
constexpr char ShortOptions[] = ":hVp:";

const char* LongName(int value) {
  for (const option& o : LongOptions)
    if (o.name != nullptr && o.val == value) return o.name;
  return "?";
}

// The long options that `given` (the "--NAME" before any "=") abbreviates, as " '--a'
// '--b'", when there are several and none is it exactly; empty when it is not ambiguous.
std::string Possibilities(std::string_view given) {
  const std::string_view name = given.substr(2);
  if (name.empty()) return {};
  std::string names;
  int count = 0;
  for (const option& o : LongOptions) {
    if (o.name == nullptr) continue;
    if (name == o.name) return {};
    if (std::string_view(o.name).substr(0, name.size()) == name) {
      names += std::string(" '--") + o.name + "'";
      ++count;
    }
  }
  return count > 1 ? names : std::string();
}

CommandLine Failed(std::string error) {
  CommandLine result;
  result.mode = RunMode::UsageError;
  result.error = std::move(error);
  return result;
}

// What getopt_long's answer `c`, ':' or '?', says was wrong with the argument `seen`, the
// last it read.
CommandLine OptionError(int c, const std::string& seen) {
  if (c == ':') {
    // optind has passed the option, whether it stood alone or ended a group.
    if (optopt < 256 && seen.rfind("--", 0) != 0)
      return Failed(std::string("option requires an argument -- '") + static_cast<char>(optopt) +
                    "'");
    return Failed(std::string("option '--") + LongName(optopt) + "' requires an argument");
  }
  // optopt is 0 for a long name that is unknown or ambiguous, and the option's own value
  // for one given an argument it does not take.
  if (optopt == 0) {
    const std::string given = seen.substr(0, seen.find('='));
    const std::string possible = Possibilities(given);
    if (!possible.empty())
      return Failed("option '" + given + "' is ambiguous; possibilities:" + possible);
    return Failed("unrecognized option '" + given + "'");
  }
  if (std::strcmp(LongName(optopt), "?") != 0)
    return Failed(std::string("option '--") + LongName(optopt) + "' doesn't allow an argument");
  return Failed(std::string("invalid option -- '") + static_cast<char>(optopt) + "'");
}

// The options seen that decide the mode, and those that only some modes take.
struct Seen {
  bool text = false, ansi = false, html = false, check = false, search = false, forget = false;
  bool printer = false, image = false, format = false;
};

// Takes option `c` into `result` and `seen`; a usage error, or the help or version mode
// that ends the scan, as the command line to give; none to go on.
std::optional<CommandLine> TakeOption(int c, CommandLine& result, Seen& seen) {
  switch (c) {
    case 'h': result.mode = RunMode::Help; return result;
    case 'V': result.mode = RunMode::Version; return result;
    case 'p':
      result.printer = optarg;
      seen.printer = true;
      break;
    case TextOption: seen.text = true; break;
    case AnsiOption: seen.ansi = true; break;
    case CheckOption: seen.check = true; break;
    case SearchOption:
      result.searchText = optarg;
      seen.search = true;
      break;
    case ForgetOption: seen.forget = true; break;
    case NoStateOption: result.noState = true; break;
    case HtmlOption: seen.html = true; break;
    case IceOption: result.ice = true; break;
    case ForceOption: result.force = true; break;
    case StrictOption: result.strict = true; break;
    case FormatOption:
      if (std::strcmp(optarg, "text") != 0 && std::strcmp(optarg, "json") != 0)
        return Failed(std::string("invalid argument '") + optarg +
                      "' for '--format' (valid: 'text', 'json')");
      result.json = std::strcmp(optarg, "json") == 0;
      seen.format = true;
      break;
    case ImageOption:
      result.image = optarg;
      seen.image = true;
      break;
    default: return std::nullopt;
  }
  return std::nullopt;
}

// The mode the options chose, with the operands checked against it.
CommandLine Finish(CommandLine result, const Seen& seen, const char* envPrinter) {
  if (seen.text + seen.ansi + seen.html + seen.check + seen.search + seen.forget > 1)
    return Failed(
        "only one of --text, --ansi, --html, --check, --search and --forget may be given");
  if (seen.image && !seen.text && !seen.ansi && !seen.html)
    return Failed("--image needs --text, --ansi or --html");
  if (result.force && !seen.html) return Failed("--force needs --html");
  if (result.strict && !seen.check) return Failed("--strict needs --check");
  if (seen.format && !seen.check) return Failed("--format needs --check");
  if (!seen.printer && envPrinter != nullptr) result.printer = envPrinter;

  if (seen.text || seen.ansi || seen.html) {
    result.mode = seen.text ? RunMode::Text : seen.ansi ? RunMode::Ansi : RunMode::Html;
    if (seen.image && !result.files.empty())
      return Failed("extra operand '" + result.files.front() + "'");
    return result;
  }
  if (seen.search && result.searchText.empty()) return Failed("the text of --search is empty");
  result.mode = seen.check    ? RunMode::Check
                : seen.search ? RunMode::Search
                : seen.forget ? RunMode::Forget
                              : RunMode::Read;
  if ((seen.check || seen.forget) && result.files.size() > (seen.forget ? 0u : 1u))
    return Failed("extra operand '" + result.files[seen.forget ? 0 : 1] + "'");
  result.paths = std::move(result.files);
  result.files.clear();
  return result;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const argv[], const char* envPrinter) {
  // getopt_long moves the operands behind the options; it does so in a copy.
  std::vector<std::string> args(argv, argv + argc);
  std::vector<char*> view;
  for (std::string& arg : args) view.push_back(arg.data());
  view.push_back(nullptr);

  CommandLine result;
  Seen seen;
  // 0, not 1: also forgets where a previous scan stopped inside a group of short options.
  optind = 0;
  opterr = 0;
  for (;;) {
    const int c = getopt_long(argc, view.data(), ShortOptions, LongOptions, nullptr);
    if (c == -1) break;
    if (std::optional<CommandLine> ended = TakeOption(c, result, seen)) return *ended;
    if (c == '?' || c == ':') return OptionError(c, view[static_cast<std::size_t>(optind - 1)]);
  }
  for (int i = optind; i < argc; ++i) result.files.emplace_back(view[static_cast<std::size_t>(i)]);
  return Finish(std::move(result), seen, envPrinter);
}

std::string UsageErrorText(const std::string& error) {
  return "kova: " + error +
         "\n"
         "Usage: kova [OPTION]... [PATH]...\n"
         "Try 'kova --help' for more information.\n";
}

std::string HelpText(const std::string& defaultPrinter) {
  // clang-format off
  return "Usage: kova [OPTION]... [PATH]...\n"
         "Read newsletter issues. A PATH is an issue directory, an archive of an issue\n"
         "(ZIP, LHA, 7z, tar, ...), a folder or archive of many issues, or one article\n"
         "file; several PATHs, or one holding several issues, open as a library. With no\n"
         "PATH, the issue in the current directory.\n"
         "\n"
         "  -p, --printer=DEST    where Print sends the article: a device or file, or\n"
         "                          '|COMMAND' to run COMMAND with /bin/sh, fed the\n"
         "                          article (default: $KOVA_PRINTER, else " + defaultPrinter + ")\n"
         "      --text [FILE]...  write articles as UTF-8 text on standard output\n"
         "      --ansi [FILE]...  the same, the colours as terminal escape sequences\n"
         "      --html [FILE]     the same, as one HTML page in the screen's own colours\n"
         "      --html OUTDIR [PATH]...\n"
         "                        write the issues of the PATHs as a folder of web pages\n"
         "                          (an existing OUTDIR only with --force)\n"
         "      --image=FILE      with --text, --ansi or --html: write a title image\n"
         "      --ice             bit 7 of a colour is a bright background, not blinking\n"
         "      --check           list what a reader of the issue would trip on, as\n"
         "                          PATH:LINE:COLUMN: error|warning: message\n"
         "      --strict          with --check: fail on warnings too\n"
         "      --format=FORMAT   with --check: 'text' (the default) or 'json'\n"
         "      --search=TEXT     write every line of every article holding TEXT,\n"
         "                          ignoring case, as WHERE:LINE: text\n"
         "      --no-state        neither read nor write where the library was left\n"
         "      --forget          forget where every library issue was left, and exit\n"
         "  -h, --help            show this help and exit\n"
         "  -V, --version         show the version and exit\n"
         "\n"
         "With no FILE, or when FILE is -, --text and --ansi read standard input.\n"
         "NO_COLOR set and not empty makes --ansi write plain text.\n"
         "A library remembers each issue's last article and place in\n"
         "$XDG_STATE_HOME/kova (~/.local/state/kova); KOVA_STATE=off turns that off.\n"
         "Print on the default CUPS queue: KOVA_PRINTER='|lp' kova\n"
         "\n"
         "Exit status: 0 when done, 1 when --check reports an error (or, with --strict,\n"
         "anything) or --search finds nothing, 64 for a usage error, 66 when a PATH or a\n"
         "FILE cannot be read; kova(1) gives the rest.\n"
         "\n"
         "The full manual: man kova; the issue's files: man kova-issue.\n";
  // clang-format on
}

// The name and version first, alone on their line, for scripts; then the copyright and
// the licence, as GNU programs print them.
std::string VersionText() {
  return "kova " KOVA_VERSION
         "\n"
         "Copyright (C) 2026 KOVA developers\n"
         "License Expat (the MIT licence): its text is in kova's copyright file.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace kova::shell
