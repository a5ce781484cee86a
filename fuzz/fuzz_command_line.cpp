// Arbitrary arguments and KOVA_PRINTER read as the command line, against a model of the
// GNU option rules kept here: the same mode, issue directory, printer, files and image;
// a usage error exactly where the model has one; argv left alone; the same result again.
//
// The input: a byte whose lowest bit says whether KOVA_PRINTER is set, then the arguments,
// each ended by a NUL; with the bit set, the last of them is the environment's value.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "shell/command_line.h"

using kova::fuzz::Require;
namespace sh = kova::shell;

namespace {

// Beyond a few dozen arguments every rule has been met; the cut keeps the runs quick.
constexpr std::size_t MaxArguments = 64;

struct Model {
  sh::RunMode mode = sh::RunMode::Read;
  std::string printer, image, searchText;
  std::vector<std::string> files, paths;
  bool noState = false, strict = false, json = false, ice = false, force = false;
};

// The long options by name; a name, or a non-empty prefix of exactly one of them, names one.
struct LongOption {
  std::string_view name;
  char letter;  // 'p', 'i', 's' and 'F' take a value
};
constexpr LongOption LongOptions[] = {
    {"help", 'h'},   {"version", 'V'}, {"printer", 'p'}, {"text", 't'},   {"ansi", 'a'},
    {"check", 'c'},  {"image", 'i'},   {"search", 's'},  {"forget", 'f'}, {"no-state", 'n'},
    {"strict", 'S'}, {"format", 'F'},  {"html", 'H'},    {"ice", 'e'},    {"force", 'O'}};

KOVA_FUZZ_CHECKER const LongOption* FindLong(std::string_view name) {
  if (name.empty()) return nullptr;  // a prefix of every name: ambiguous
  const LongOption* found = nullptr;
  for (const LongOption& o : LongOptions) {
    if (o.name == name) return &o;
    if (o.name.substr(0, name.size()) != name) continue;
    if (found != nullptr) return nullptr;  // ambiguous
    found = &o;
  }
  return found;
}

// The command line as GNU getopt_long with options ":hVp:" and the long ones above reads
// it, operands permuted to the end; nothing for a usage error.
KOVA_FUZZ_CHECKER std::optional<Model> ModelParse(const std::vector<std::string>& args,
                                                  const char* envPrinter) {
  Model m;
  bool text = false, ansi = false, html = false, check = false, search = false, forget = false;
  bool printerGiven = false, imageGiven = false, formatGiven = false;
  std::vector<std::string> operands;
  auto takeOption = [&](char letter, const std::string& value) {
    switch (letter) {
      case 'S': m.strict = true; break;
      case 'F':
        formatGiven = true;
        m.json = value == "json";
        break;
      case 'p':
        m.printer = value;
        printerGiven = true;
        break;
      case 'i':
        m.image = value;
        imageGiven = true;
        break;
      case 's':
        m.searchText = value;
        search = true;
        break;
      case 'f': forget = true; break;
      case 'n': m.noState = true; break;
      case 'H': html = true; break;
      case 'e': m.ice = true; break;
      case 'O': m.force = true; break;
      case 't': text = true; break;
      case 'a': ansi = true; break;
      case 'c': check = true; break;
    }
  };
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      operands.insert(operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i + 1),
                      args.end());
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    if (arg[1] == '-') {
      const std::size_t equals = arg.find('=');
      const LongOption* option = FindLong(std::string_view(arg).substr(2, equals - 2));
      if (option == nullptr) return std::nullopt;
      const bool takesValue = option->letter == 'p' || option->letter == 'i' ||
                              option->letter == 's' || option->letter == 'F';
      if (equals != std::string::npos && !takesValue) return std::nullopt;
      if (option->letter == 'h' || option->letter == 'V') {
        m.mode = option->letter == 'h' ? sh::RunMode::Help : sh::RunMode::Version;
        return m;
      }
      std::string value;
      if (takesValue) {
        if (equals != std::string::npos) {
          value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
          value = args[++i];
        } else {
          return std::nullopt;
        }
      }
      // A bad --format value ends the parse where it stands, before a later --help is seen.
      if (option->letter == 'F' && value != "text" && value != "json") return std::nullopt;
      takeOption(option->letter, value);
      continue;
    }
    // A group of short options.
    for (std::size_t k = 1; k < arg.size(); ++k) {
      const char c = arg[k];
      if (c == 'h' || c == 'V') {
        m.mode = c == 'h' ? sh::RunMode::Help : sh::RunMode::Version;
        return m;
      }
      if (c != 'p') return std::nullopt;
      if (k + 1 < arg.size()) {
        takeOption('p', arg.substr(k + 1));
      } else if (i + 1 < args.size()) {
        takeOption('p', args[++i]);
      } else {
        return std::nullopt;
      }
      break;
    }
  }
  if (text + ansi + html + check + search + forget > 1) return std::nullopt;
  if (imageGiven && !text && !ansi && !html) return std::nullopt;
  if (m.force && !html) return std::nullopt;
  if ((m.strict || formatGiven) && !check) return std::nullopt;
  if (!printerGiven && envPrinter != nullptr) m.printer = envPrinter;
  if (text || ansi || html) {
    if (imageGiven && !operands.empty()) return std::nullopt;
    m.mode = text ? sh::RunMode::Text : ansi ? sh::RunMode::Ansi : sh::RunMode::Html;
    m.files = operands;
    return m;
  }
  if (search && m.searchText.empty()) return std::nullopt;
  if (check && operands.size() > 1) return std::nullopt;
  if (forget && !operands.empty()) return std::nullopt;
  m.mode = check    ? sh::RunMode::Check
           : search ? sh::RunMode::Search
           : forget ? sh::RunMode::Forget
                    : sh::RunMode::Read;
  m.paths = operands;
  return m;
}

KOVA_FUZZ_CHECKER bool Same(const sh::CommandLine& a, const sh::CommandLine& b) {
  return a.mode == b.mode && a.paths == b.paths && a.printer == b.printer && a.files == b.files &&
         a.image == b.image && a.error == b.error && a.searchText == b.searchText &&
         a.noState == b.noState && a.ice == b.ice && a.force == b.force && a.strict == b.strict &&
         a.json == b.json;
}

KOVA_FUZZ_CHECKER void CheckAgainstModel(const sh::CommandLine& got,
                                         const std::optional<Model>& want) {
  if (!want) {
    Require(got.mode == sh::RunMode::UsageError, "a usage error was not reported");
    Require(!got.error.empty(), "a usage error without a message");
    const std::string text = sh::UsageErrorText(got.error);
    Require(text.starts_with("kova: " + got.error + "\n") &&
                text.ends_with("\nTry 'kova --help' for more information.\n"),
            "the usage error's text is not the error, the usage and the pointer to --help");
    return;
  }
  Require(got.mode == want->mode, "another mode than the option rules give");
  Require(got.error.empty(), "an error message without a usage error");
  if (got.mode == sh::RunMode::Help || got.mode == sh::RunMode::Version) return;
  Require(got.printer == want->printer, "another printer than the option or the environment");
  Require(got.paths == want->paths, "other paths than the operands");
  Require(got.searchText == want->searchText, "another search text than the option's");
  Require(got.noState == want->noState, "--no-state not as given");
  Require(got.ice == want->ice && got.force == want->force, "--ice or --force not as given");
  Require(got.files == want->files, "other files than the operands");
  Require(got.image == want->image, "another image than the option's");
  Require(got.strict == want->strict, "--strict not as given");
  Require(got.json == want->json, "--format not as given");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // With it set, getopt stops at the first operand: the model follows the GNU default.
  ::unsetenv("POSIXLY_CORRECT");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = kova::fuzz::AsText(data, size);
  if (input.empty()) return 0;
  const bool envSet = (input.front() & 1) != 0;
  std::vector<std::string> args{"kova"};
  for (std::size_t at = 1; at < input.size() && args.size() <= MaxArguments;) {
    const std::size_t end = std::min(input.find('\0', at), input.size());
    args.emplace_back(input.substr(at, end - at));
    at = end + 1;
  }
  std::optional<std::string> env;
  if (envSet && args.size() > 1) {
    env = args.back();
    args.pop_back();
  }
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  const std::vector<const char*> before = argv;
  const char* envPrinter = env ? env->c_str() : nullptr;

  const sh::CommandLine got =
      sh::ParseCommandLine(static_cast<int>(args.size()), argv.data(), envPrinter);
  Require(argv == before, "the parse changed the caller's argv");
  for (std::size_t i = 0; i < args.size(); ++i)
    Require(std::string_view(argv[i]) == args[i], "the parse changed an argument");
  const sh::CommandLine again =
      sh::ParseCommandLine(static_cast<int>(args.size()), argv.data(), envPrinter);
  Require(Same(got, again), "a second parse of the same arguments gave another result");
  CheckAgainstModel(got, ModelParse(args, envPrinter));
  return 0;
}
