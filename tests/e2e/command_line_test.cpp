// kova run as a plain process, with no terminal at all: what the command line alone
// decides (help, version, usage errors, an issue directory that cannot be entered) is
// written as text, with the exit code, and never a byte for a terminal.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/issue_dir.h"
#include "tests/e2e/screen_checks.h"

namespace kova::e2e {
namespace {

struct Outcome {
  int code = -1;  // -1 when it did not exit normally
  std::string out, err;
};

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs kova in `dir` with `args`, standard input /dev/null and a terminal type set, so
// only the missing terminal tells it there is none; `out` names the file for standard
// output (by default one of the test's own); `extraEnv` adds NAME=VALUE entries.
Outcome RunKova(const IssueDir& dir, const std::vector<std::string>& args,
                const std::string& out = {}, const std::vector<std::string>& extraEnv = {}) {
  const std::filesystem::path outPath =
      out.empty() ? dir.Path() / ".stdout" : std::filesystem::path(out);
  const std::filesystem::path errPath = dir.Path() / ".stderr";
  std::vector<std::string> argStrings{KOVA_BINARY};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                                  "PATH=/usr/bin:/bin"};
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string where = dir.Path().string(), outName = outPath.string(),
                    errName = errPath.string();

  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
        chdir(where.c_str()) != 0)
      _exit(125);
    execve(argv[0], argv.data(), envp.data());
    _exit(126);
  }
  Outcome run;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) {
    ADD_FAILURE() << "could not run kova: " << std::strerror(errno);
    return run;
  }
  if (WIFEXITED(status)) run.code = WEXITSTATUS(status);
  if (out.empty()) run.out = ReadAll(outPath);
  run.err = ReadAll(errPath);
  return run;
}

constexpr char UsageTail[] =
    "Usage: kova [OPTION]... [PATH]...\n"
    "Try 'kova --help' for more information.\n";

// What a stream must hold: exactly `text`, or `text` and then anything, or a version line
// and then the copyright and licence; with `lastLine`, a last line that holds it.
struct Expect {
  enum Kind { Exactly, StartsWith, VersionLine } kind = Exactly;
  std::string text;
  std::string lastLine;
};

Expect Exactly(std::string text) { return {Expect::Exactly, std::move(text), {}}; }
Expect StartsWith(std::string text) { return {Expect::StartsWith, std::move(text), {}}; }

testing::AssertionResult Holds(const std::string& got, const Expect& want) {
  bool ok = false;
  switch (want.kind) {
    case Expect::Exactly: ok = got == want.text; break;
    case Expect::StartsWith: ok = got.rfind(want.text, 0) == 0; break;
    case Expect::VersionLine: {
      // "kova " and a version of three numbers on the first line, then the copyright and
      // the licence.
      const std::string prefix = "kova ";
      const std::string first = got.substr(0, got.find('\n') + 1);
      int dots = 0;
      bool digit = false;
      ok = first.rfind(prefix, 0) == 0 && first.size() > prefix.size() + 1 &&
           first.back() == '\n' && got.find("\nCopyright (C) ") == first.size() - 1 &&
           got.find("\nLicense ") != std::string::npos;
      for (std::size_t i = prefix.size(); ok && i + 1 < first.size(); ++i) {
        if (first[i] == '.' && digit) {
          ++dots;
          digit = false;
        } else if (first[i] >= '0' && first[i] <= '9') {
          digit = true;
        } else {
          ok = false;
        }
      }
      ok = ok && dots == 2 && digit;
      break;
    }
  }
  if (ok && !want.lastLine.empty() && !got.empty()) {
    const std::string last = got.substr(got.rfind('\n', got.size() - 2) + 1);
    ok = last.find(want.lastLine) != std::string::npos;
  }
  if (ok) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "holds\n"
                                     << got << "\nnot what was expected:\n"
                                     << want.text;
}

struct CliCase {
  const char* name;
  std::vector<std::string> args;
  int code;
  Expect out, err;
};

void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }

class CommandLineRun : public testing::TestWithParam<CliCase> {};

TEST_P(CommandLineRun, WritesTextAndExits) {
  const CliCase& c = GetParam();
  IssueDir dir;
  dir.WriteFile("A_FILE", "not a directory");
  const Outcome run = RunKova(dir, c.args);
  EXPECT_EQ(run.code, c.code) << run.err;
  EXPECT_TRUE(Holds(run.out, c.out)) << "standard output";
  EXPECT_TRUE(Holds(run.err, c.err)) << "standard error";
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "terminal bytes on standard output";
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << "terminal bytes on standard error";
}

// Help ends with where the full manual is.
const Expect Help{Expect::StartsWith, "Usage: kova [OPTION]... [PATH]...\n", "man kova"};
const Expect Version{Expect::VersionLine, "kova N.N.N\nCopyright (C) ...\nLicense ...", ""};
const Expect Nothing = Exactly("");
Expect UsageError(const std::string& first) { return Exactly("kova: " + first + "\n" + UsageTail); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cli, CommandLineRun,
    testing::Values(
        CliCase{"HelpShort",         {"-h"},                 0,  Help,    Nothing},
        CliCase{"HelpLong",          {"--help"},             0,  Help,    Nothing},
        CliCase{"HelpWithAnIssue",   {"--help", "/nonexistent"}, 0, Help, Nothing},
        CliCase{"VersionShort",      {"-V"},                 0,  Version, Nothing},
        CliCase{"VersionLong",       {"--version"},          0,  Version, Nothing},
        CliCase{"UnknownOption",     {"--bogus"},            64, Nothing, UsageError("unrecognized option '--bogus'")},
        CliCase{"UnknownShort",      {"-z"},                 64, Nothing, UsageError("invalid option -- 'z'")},
        CliCase{"MissingArgument",   {"-p"},                 64, Nothing, UsageError("option requires an argument -- 'p'")},
        CliCase{"ExtraOperand",      {"--check", "one", "two"}, 64, Nothing, UsageError("extra operand 'two'")},
        CliCase{"TwoMissingPaths",   {"one", "two"},         66, Nothing, Exactly("kova: cannot read 'one': No such file or directory\nkova: cannot read 'two': No such file or directory\n")},
        CliCase{"NoSuchIssueDir",    {"no-such-dir"},        66, Nothing, Exactly("kova: cannot enter 'no-such-dir': No such file or directory\n")},
        // A file that is no archive is an article: with no terminal on standard output, it
        // is written as --text writes it.
        CliCase{"AnArticleFile",     {"A_FILE"},             0,  Exactly("not a directory\n"), Nothing},
        CliCase{"CheckNoSuchDir",    {"--check", "no-such-dir"}, 66, Nothing, Exactly("kova: cannot enter 'no-such-dir': No such file or directory\n")},
        CliCase{"ReadWithoutATerminal", {},                  1,  Nothing, StartsWith("kova: needs a terminal")}),
    CaseName());
// clang-format on

// --ansi and NO_COLOR: set and not empty, plain text; unset or empty, the colours.
struct NoColorCase {
  const char* name;
  std::vector<std::string> env;
  bool coloured;
};

void PrintTo(const NoColorCase& c, std::ostream* os) { *os << c.name; }

class AnsiNoColor : public testing::TestWithParam<NoColorCase> {};

TEST_P(AnsiNoColor, DecidesTheColours) {
  const NoColorCase& c = GetParam();
  IssueDir dir;
  dir.WriteFile("A.TXT", "@X1Fblue\r\n");
  const Outcome run = RunKova(dir, {"--ansi", "A.TXT"}, {}, c.env);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, c.coloured ? "\x1b[38;5;231;48;5;19mblue\x1b[0m\n" : "blue\n");
  EXPECT_EQ(run.err, "");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cli, AnsiNoColor,
    testing::Values(
        NoColorCase{"Unset", {},              true},
        NoColorCase{"Set",   {"NO_COLOR=1"}, false},
        NoColorCase{"Empty", {"NO_COLOR="},  true}),
    CaseName());
// clang-format on

// Help that could not be written is not a success.
TEST(CommandLineOutput, HelpOnAFullDeviceFails) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  IssueDir dir;
  const Outcome run = RunKova(dir, {"--help"}, "/dev/full");
  EXPECT_EQ(run.code, 74);
  EXPECT_EQ(run.err, "kova: write error: No space left on device\n");
}

// --search over an issue and a zipped one, as grep: the lines found and 0, else 1.
TEST(CommandLineSearch, WritesWhereLineAndTextAndExitsAsGrep) {
  IssueDir dir;
  dir.WriteFile("KOVA.DAT", "1,1\r\n\r\nHead\r\nHi\r\nONE.TXT;One\r\n");
  dir.WriteFile("ONE.TXT", "no\r\nA @X1EZebra\x82 here\r\n");
  const std::string zip = "cd '" + dir.Path().string() +
                          "' && mkdir -p z/Two && cp KOVA.DAT ONE.TXT z/Two/ && "
                          "bsdtar -C z -a -cf two.zip Two";
  ASSERT_EQ(std::system(zip.c_str()), 0);
  const Outcome found = RunKova(dir, {"--search", "ZEBRA\x82", "ONE.TXT", ".", "two.zip"});
  EXPECT_EQ(found.code, 66) << "ONE.TXT is no issue: " << found.err;
  EXPECT_EQ(found.err, "kova: 'ONE.TXT' is no issue, archive or folder of issues\n");
  // Typed in UTF-8, the text is matched in the code page.
  const Outcome hits = RunKova(dir, {"--search=zebra\xC3\xA9", "two.zip", "."});
  EXPECT_EQ(hits.code, 0) << hits.err;
  EXPECT_EQ(hits.out,
            "./ONE.TXT:2: A Zebra\xC3\xA9 here\n"
            "two.zip/Two/ONE.TXT:2: A Zebra\xC3\xA9 here\n");
  const Outcome none = RunKova(dir, {"--search", "quagga", "."});
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.out, "");
}

// --check as an editor or a script runs it: each file by the path given, warnings passing
// unless --strict, errors failing, JSON for tools.
TEST(CommandLineCheck, ReportsAsACompilerDoes) {
  IssueDir dir;
  std::filesystem::create_directories(dir.Path() / "mag/issue7");
  dir.WriteFile("mag/issue7/KOVA.DAT",
                "10,5\r\n\r\nHead\r\nHi\r\nA.TXT;" + std::string(57, 't') + "\r\n");
  dir.WriteFile("mag/issue7/A.TXT", "fine\r\n");
  const std::string warning =
      "mag/issue7/KOVA.DAT:5:63: warning: title of 57 characters: the menu shows its first 56\n";
  const Outcome passes = RunKova(dir, {"--check", "mag/issue7"});
  EXPECT_EQ(passes.code, 0) << passes.err;
  EXPECT_EQ(passes.out, warning);
  const Outcome strict = RunKova(dir, {"--strict", "--check", "mag/issue7"});
  EXPECT_EQ(strict.code, 1) << strict.err;
  EXPECT_EQ(strict.out, warning);

  std::filesystem::remove(dir.Path() / "mag/issue7/A.TXT");
  const Outcome fails = RunKova(dir, {"--check", "--format=json", "mag/issue7/"});
  EXPECT_EQ(fails.code, 1) << fails.err;
  EXPECT_EQ(fails.out,
            "{\"path\":\"mag/issue7/KOVA.DAT\",\"line\":5,\"column\":63,\"severity\":\"warning\","
            "\"code\":\"title-cut\",\"message\":\"title of 57 characters: the menu shows its first "
            "56\"}\n"
            "{\"path\":\"mag/issue7/KOVA.DAT\",\"line\":5,\"column\":0,\"severity\":\"error\","
            "\"code\":\"missing-file\",\"message\":\"article file \\\"A.TXT\\\" is not there: "
            "choosing it ends KOVA with \\\"I cannot find the file\\\"\"}\n");
  EXPECT_EQ(fails.err, "");
}

// The bundled sample passes: its one finding, the long title, is a warning.
TEST(CommandLineCheck, TheSamplePasses) {
  IssueDir dir;
  const Outcome run = RunKova(dir, {"--check", KOVA_SAMPLE_DIR});
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(run.out, std::string(KOVA_SAMPLE_DIR) +
                         "/KOVA.DAT:9:67: warning: title of 59 characters: the menu shows its "
                         "first 56\n");
}

TEST(CommandLineState, ForgetClearsTheStateAndKovaStateOffKeepsItAlone) {
  IssueDir dir;
  const std::string state = (dir.Path() / "state").string();
  std::filesystem::create_directories(state + "/kova");
  { std::ofstream(state + "/kova/reading-state") << "x"; }
  const Outcome off = RunKova(dir, {"--forget"}, {}, {"XDG_STATE_HOME=" + state, "KOVA_STATE=off"});
  EXPECT_EQ(off.code, 0);
  EXPECT_EQ(off.err, "kova: The reading state is off; nothing was forgotten.\n");
  const Outcome forget = RunKova(dir, {"--forget"}, {}, {"XDG_STATE_HOME=" + state});
  EXPECT_EQ(forget.code, 0) << forget.err;
  EXPECT_EQ(forget.err, "");
  EXPECT_FALSE(std::filesystem::exists(state + "/kova/reading-state"));
}

// --html: a folder of pages for the issues, written once; a page of one article to
// standard output.
TEST(CommandLineHtml, WritesAFolderOfPagesOrOnePage) {
  IssueDir dir;
  dir.WriteFile("KOVA.DAT", "1,1\r\n\r\nHead\r\nHi\r\nONE.TXT;One\r\n");
  dir.WriteFile("ONE.TXT", "<script>x</script>\r\n");
  const Outcome site = RunKova(dir, {"--html", "site", "."});
  EXPECT_EQ(site.code, 0) << site.err;
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "site" / "index.html"));
  const Outcome again = RunKova(dir, {"--html", "site", "."});
  EXPECT_EQ(again.code, 73);
  EXPECT_EQ(again.err, "kova: site: is there already (--force writes into it)\n");
  EXPECT_EQ(RunKova(dir, {"--html", "--force", "site", "."}).code, 0);
  const Outcome page = RunKova(dir, {"--html", "ONE.TXT"});
  EXPECT_EQ(page.code, 0) << page.err;
  EXPECT_EQ(page.out.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.out.find("&lt;script&gt;x&lt;/script&gt;"), std::string::npos);
  EXPECT_EQ(page.out.find("<script>x"), std::string::npos);
}

}  // namespace
}  // namespace kova::e2e
