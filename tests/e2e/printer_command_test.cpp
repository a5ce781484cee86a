// Where Print sends the article, chosen when kova starts: KOVA_PRINTER or -p/--printer
// naming a file, or "|COMMAND" fed the article on its standard input; and an issue named
// on the command line rather than by the current directory.
#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/issue_dir.h"
#include "tests/e2e/menu_checks.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_checks.h"
#include "tests/e2e/viewer_checks.h"

namespace kova::e2e {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lines a printer must get unchanged: colour codes, an empty line, a code page 437 byte.
std::string ArticleBytes() {
  const Article plain{30};
  std::string bytes;
  for (int n = 1; n <= 30; ++n) {
    std::string line = plain.Line(n);
    if (n % 5 == 0) line = "@X1E" + line + " @X4Fred@X07";
    if (n == 12) line.clear();
    if (n == 20) line += " caf\x82";
    bytes += line + "\r\n";
  }
  return bytes;
}

// kova on a one-article issue with `args` and `env`, the article open at its first page.
testing::AssertionResult OpenArticleWith(PtyTerminal& term, const ViewerIssue& issue,
                                         const std::vector<std::string>& args,
                                         const std::vector<std::string>& env) {
  issue.dir.WriteFile(issue.fileName, ArticleBytes());
  term.SetArguments(args);
  for (const std::string& e : env) {
    const std::size_t eq = e.find('=');
    term.SetEnv(e.substr(0, eq), e.c_str() + eq + 1);
  }
  if (auto menu = StartAtMenu(term, issue); !menu) return menu;
  term.Send(KeyEnter);
  return WaitForBar(term, 0, 30);
}

// ---- printing that works

struct PrintCase {
  const char* name;
  std::vector<std::string> args, env;
  const char* file;  // in the issue's directory, made empty first when `made`
  bool made;
};

void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class PrinterChoice : public testing::TestWithParam<PrintCase> {};

TEST_P(PrinterChoice, GetsTheArticleAsStored) {
  const PrintCase& c = GetParam();
  ViewerIssue issue;
  const std::filesystem::path out = issue.dir.Path() / c.file;
  if (c.made) issue.dir.WriteFile(c.file, "");
  PtyTerminal term;
  ASSERT_TRUE(OpenArticleWith(term, issue, c.args, c.env));
  EXPECT_FALSE(!c.made && std::filesystem::exists(out)) << "the command ran before Print";

  term.Send("p");
  const std::string expected = ArticleBytes();
  EXPECT_TRUE(term.WaitFor([&] { return ReadAll(out) == expected; }, "the article printed"))
      << ReadAll(out).size() << " bytes of " << expected.size();
  ASSERT_TRUE(WaitForBar(term, 0, 30, "the viewer's bar after printing"));
  term.Send(KeyEscape);
  ASSERT_TRUE(WaitForMenu(term, issue.menu, {}));
  EXPECT_TRUE(EndsWith(term, KeyEscape, 0));
  EXPECT_EQ(ReadAll(out), expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Printer, PrinterChoice,
    testing::Values(
        PrintCase{"EnvironmentPath",       {},                        {"KOVA_PRINTER=spool.prn"}, "spool.prn", true},
        PrintCase{"ShortOption",           {"-p", "spool.prn"},       {},                         "spool.prn", true},
        PrintCase{"LongOption",            {"--printer=spool.prn"},   {},                         "spool.prn", true},
        PrintCase{"OptionBeatsEnvironment", {"-p", "spool.prn"},      {"KOVA_PRINTER=|cat > other"}, "spool.prn", true},
        PrintCase{"EnvironmentCommand",    {},                        {"KOVA_PRINTER=|cat > piped"}, "piped", false},
        PrintCase{"OptionCommand",         {"--printer", "|cat > piped"}, {},                     "piped", false}),
    CaseName());
// clang-format on

// ---- a command that fails

struct FailCase {
  const char* name;
  const char* command;
  int code;
  const char* sent;  // a file the command writes what it took into, or null
  std::size_t sentBytes;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class PrinterCommandFailure : public testing::TestWithParam<FailCase> {};

TEST_P(PrinterCommandFailure, EndsWithThePrintersErrorAfterThePrint) {
  const FailCase& c = GetParam();
  ViewerIssue issue;
  PtyTerminal term;
  ASSERT_TRUE(OpenArticleWith(term, issue, {}, {std::string("KOVA_PRINTER=") + c.command}));
  ASSERT_TRUE(EndsWith(term, "p", c.code));
  EXPECT_TRUE(term.WaitFor(
      [&] {
        for (int row = 1; row <= 25; ++row)
          if (TrimmedRow(term, row).rfind("Runtime error " + std::to_string(c.code) + " at ", 0) ==
              0)
            return true;
        return false;
      },
      "the run-time error report"));
  if (c.sent != nullptr) {
    const std::string got = ReadAll(issue.dir.Path() / c.sent);
    EXPECT_EQ(got, ArticleBytes().substr(0, c.sentBytes)) << "the lines sent before are lost";
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Printer, PrinterCommandFailure,
    testing::Values(
        FailCase{"ExitsNonZero",       "|cat > sent; exit 3",      162, "sent", ArticleBytes().size()},
        FailCase{"CannotBeStarted",    "|/nonexistent/cmd",        152, nullptr, 0},
        FailCase{"ClosesItsInputEarly", "|head -c 10 > sent",      162, "sent", 10}),
    CaseName());
// clang-format on

// ---- kova ending while a command prints

// The processes of session `session` still running, from /proc. A zombie has ended: only
// its exit status is left, for a parent that may never ask.
std::vector<pid_t> RunningInSession(pid_t session) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadAll(entry.path() / "stat");
    // After the command name, which may hold anything: state, parent, group, session.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    char state = 0;
    pid_t parent = 0, group = 0, itsSession = 0;
    if (fields >> state >> parent >> group >> itsSession && itsSession == session && state != 'Z')
      found.push_back(std::stoi(name));
  }
  return found;
}

struct EndingCase {
  const char* name;
  int sig;  // sent to kova while the command neither reads nor ends
  int code;
  const char* command;  // writes its session id to "session" first
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class PrinterCommandAtTheEnd : public testing::TestWithParam<EndingCase> {};

TEST_P(PrinterCommandAtTheEnd, LeavesNoProcessOfItsSession) {
  const EndingCase& c = GetParam();
  ViewerIssue issue;
  PtyTerminal term;
  ASSERT_TRUE(OpenArticleWith(term, issue, {}, {std::string("KOVA_PRINTER=") + c.command}));
  term.Send("p");
  const std::filesystem::path sessionFile = issue.dir.Path() / "session";
  ASSERT_TRUE(term.WaitFor([&] { return !ReadAll(sessionFile).empty(); }, "the command started"));
  const pid_t session = std::stoi(ReadAll(sessionFile));
  EXPECT_FALSE(RunningInSession(session).empty()) << "the command is not running";

  term.Signal(c.sig);
  ExitStatus status;
  ASSERT_TRUE(term.WaitExit(status));
  EXPECT_TRUE(status.exited) << "killed by signal " << status.signal;
  EXPECT_EQ(status.code, c.code);
  const std::vector<pid_t> left = RunningInSession(session);
  EXPECT_TRUE(left.empty()) << left.size() << " processes of the command's session left, such as "
                            << left.front();
  if (!left.empty()) ::kill(-session, SIGKILL);
}

constexpr char Waits[] = "|echo $$ > session; sleep 100 & sleep 100";
constexpr char WaitsIgnoringTerm[] = "|trap '' TERM; echo $$ > session; sleep 100";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Printer, PrinterCommandAtTheEnd,
    testing::Values(
        EndingCase{"Term",                 SIGTERM, 128 + SIGTERM, Waits},
        EndingCase{"Hangup",               SIGHUP,  128 + SIGHUP,  Waits},
        EndingCase{"CtrlBreak",            SIGINT,  255,           Waits},
        EndingCase{"TermIgnoringTerm",     SIGTERM, 128 + SIGTERM, WaitsIgnoringTerm},
        EndingCase{"HangupIgnoringTerm",   SIGHUP,  128 + SIGHUP,  WaitsIgnoringTerm},
        EndingCase{"CtrlBreakIgnoringTerm", SIGINT, 255,           WaitsIgnoringTerm}),
    CaseName());
// clang-format on

// ---- the issue named on the command line

// A printer the user names is theirs: a relative path and a command's own names are taken
// in the directory kova was started in, not in the issue's.
struct StartDirCase {
  const char* name;
  std::vector<std::string> printer, env;  // the options after the issue, the environment
  bool made;                              // the file is made empty first (never created)
};

void PrintTo(const StartDirCase& c, std::ostream* os) { *os << c.name; }

class IssueDirArgument : public testing::TestWithParam<StartDirCase> {};

TEST_P(IssueDirArgument, ReadsTheIssueThereAndPrintsWhereKovaStarted) {
  const StartDirCase& c = GetParam();
  ViewerIssue issue;
  IssueDir elsewhere;  // the current directory: no index in it
  issue.dir.WriteFile(issue.fileName, ArticleBytes());
  if (c.made) elsewhere.WriteFile("spool.prn", "");
  std::vector<std::string> args = {issue.dir.Path().string()};
  args.insert(args.end(), c.printer.begin(), c.printer.end());
  PtyTerminal term;
  term.SetArguments(args);
  for (const std::string& e : c.env) {
    const std::size_t eq = e.find('=');
    term.SetEnv(e.substr(0, eq), e.c_str() + eq + 1);
  }
  term.Start(elsewhere.Path());
  ASSERT_TRUE(WaitForMenu(term, issue.menu, {}));
  term.Send(KeyEnter);
  ASSERT_TRUE(WaitForBar(term, 0, 30));
  term.Send("p");
  EXPECT_TRUE(
      term.WaitFor([&] { return ReadAll(elsewhere.Path() / "spool.prn") == ArticleBytes(); },
                   "the article printed into the starting directory's spool.prn"));
  ASSERT_TRUE(WaitForBar(term, 0, 30, "the viewer's bar after printing"));
  term.Send(KeyEscape);
  ASSERT_TRUE(WaitForMenu(term, issue.menu, {}));
  EXPECT_TRUE(EndsWith(term, KeyEscape, 0));
  EXPECT_FALSE(std::filesystem::exists(issue.dir.Path() / "spool.prn"));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Printer, IssueDirArgument,
    testing::Values(
        StartDirCase{"OptionPath",        {"-p", "spool.prn"},              {},                              true},
        StartDirCase{"EnvironmentPath",   {},                               {"KOVA_PRINTER=./spool.prn"},    true},
        StartDirCase{"OptionCommand",     {"-p", "|cat >> spool.prn"},      {},                              false},
        StartDirCase{"EnvironmentCommand", {},                              {"KOVA_PRINTER=|cat > spool.prn"}, false}),
    CaseName());
// clang-format on

// ---- what the command is told

// A print command learns what it prints through its environment, from a single issue, from
// a library and from an article read alone: the program running, the title as the menu
// shows it (cut to the item, in UTF-8), the article's file and the issue as it was named.
// Each replaces a variable of that name the program inherited.
enum class Opens { Menu, Library, Article };

// The article's title in the index, and as its menu item shows it.
const std::string IndexTitle = "Caf\x82 " + std::string(55, 'x');
const std::string MenuTitle = "Caf\xC3\xA9 " + std::string(51, 'x');

struct JobCase {
  const char* name;
  std::vector<std::string> args;
  Opens opens;
  std::string title, issue;  // what KOVA_TITLE and KOVA_ISSUE hold
};

void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

class PrintJobEnvironment : public testing::TestWithParam<JobCase> {};

std::string RowsText(const PtyTerminal& term) {
  std::string text;
  for (int row = 1; row <= term.Rows(); ++row) text += term.RowText(row) + "\n";
  return text;
}

TEST_P(PrintJobEnvironment, TellsTheCommandWhatItPrints) {
  const JobCase& c = GetParam();
  IssueDir dir;
  for (const char* issue : {"mag/issue7", "mag/issue8"}) {
    std::filesystem::create_directories(dir.Path() / issue);
    dir.WriteFile(std::string(issue) + "/KOVA.DAT",
                  "10,5\r\n\r\nContents\r\nHi\r\nNEWS.TXT;" + IndexTitle + "\r\n");
    dir.WriteFile(std::string(issue) + "/news.txt", "the news\r\n");
  }
  PtyTerminal term;
  term.SetArguments(c.args);
  term.SetEnv("KOVA_PRINTER", "|env > printed.env; cat > /dev/null");
  term.SetEnv("KOVA_TITLE", "inherited");
  term.Start(dir.Path());
  const auto shows = [&](const std::string& text) {
    return term.WaitFor([&] { return RowsText(term).find(text) != std::string::npos; },
                        "the screen to show " + text);
  };
  if (c.opens == Opens::Library) {
    ASSERT_TRUE(shows("2 issues"));
    term.Send(KeyEnter);
  }
  if (c.opens != Opens::Article) {
    ASSERT_TRUE(shows("1. " + MenuTitle + "\xE2\x94\x82")) << "the title cut by the menu";
    term.Send(KeyEnter);
  }
  ASSERT_TRUE(shows("the news"));
  term.Send("p");
  const std::filesystem::path printed = dir.Path() / "printed.env";
  ASSERT_TRUE(
      term.WaitFor([&] { return ReadAll(printed).find("KOVA_ISSUE=") != std::string::npos; },
                   "the command's environment"));
  std::vector<std::string> told;
  std::istringstream lines(ReadAll(printed));
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("KOVA", 0) == 0 && line.rfind("KOVA_PRINTER=", 0) != 0) told.push_back(line);
  std::sort(told.begin(), told.end());
  EXPECT_EQ(told, (std::vector<std::string>{
                      "KOVA=" + std::filesystem::canonical(KOVA_BINARY).string(),
                      "KOVA_ARTICLE=news.txt",
                      "KOVA_ISSUE=" + c.issue,
                      "KOVA_TITLE=" + c.title,
                  }));
  ASSERT_TRUE(shows("PgUp"));
  if (c.opens != Opens::Article) {
    term.Send(KeyEscape);
    ASSERT_TRUE(shows("1. Caf"));
  }
  if (c.opens == Opens::Library) {
    term.Send(KeyEscape);
    ASSERT_TRUE(shows("2 issues"));
  }
  EXPECT_TRUE(EndsWith(term, KeyEscape, 0));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Printer, PrintJobEnvironment,
    testing::Values(
        JobCase{"SingleIssue", {"mag/issue7"},          Opens::Menu,    MenuTitle,  "mag/issue7"},
        JobCase{"Library",     {"mag"},                 Opens::Library, MenuTitle,  "mag/issue7"},
        // No menu titles a lone article: its file's name does.
        JobCase{"Article",     {"mag/issue7/news.txt"}, Opens::Article, "news.txt", "mag/issue7"}),
    CaseName());
// clang-format on

}  // namespace
}  // namespace kova::e2e
