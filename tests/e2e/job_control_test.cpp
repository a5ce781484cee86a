// Job control: a stop hands the terminal back to the shell as the end does, and a continue
// takes it again, in raw mode, with every cell painted. The program runs under a real shell
// with job control in the pty, which puts it in a process group of its own, gives it the
// terminal, and takes it back when it stops.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/issue_dir.h"
#include "tests/e2e/menu_checks.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_checks.h"
#include "tests/e2e/viewer_checks.h"

namespace kova::e2e {
namespace {

// ---- the program's process, found among the test's descendants

// Fields of /proc/PID/stat after the command's name, which may hold blanks and brackets:
// [0] is the state, [1] the parent.
std::vector<std::string> StatFields(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(line.substr(close + 1));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

pid_t ParentOf(pid_t pid) {
  const auto fields = StatFields(pid);
  return fields.size() > 1 ? static_cast<pid_t>(std::atol(fields[1].c_str())) : 0;
}

// 'T' while stopped; 0 when the process is gone.
char StateOf(pid_t pid) {
  const auto fields = StatFields(pid);
  return fields.empty() || fields[0].empty() ? '\0' : fields[0][0];
}

// The times the process has left the processor: a stopped process that was continued and
// stopped again has a higher count than before.
long SwitchesOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  long total = 0;
  for (std::string key; in >> key;) {
    long n = 0;
    if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
      in >> n;
      total += n;
    }
  }
  return total;
}

// The kova process below this test's own (a test runner may run others at the same time).
pid_t FindProgram() {
  std::error_code error;
  const auto binary = std::filesystem::canonical(KOVA_BINARY, error);
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::atol(name.c_str()));
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path() / "exe", unreadable) != binary) continue;
    for (pid_t up = ParentOf(pid); up > 1; up = ParentOf(up)) {
      if (up == getpid()) return pid;
    }
  }
  return 0;
}

// The input modes of the program's terminal, read through its standard input.
std::optional<termios> TerminalModes(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/fd/0";
  const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  termios modes{};
  const bool read = tcgetattr(fd, &modes) == 0;
  close(fd);
  return read ? std::optional<termios>(modes) : std::nullopt;
}

// The terminal is the user's again: normal screen, cursor shown, no mouse reports, and
// lines typed are echoed and edited by the terminal.
testing::AssertionResult HandedBack(const PtyTerminal& term, pid_t pid) {
  if (auto back = TerminalPutBack(term); !back) return back;
  const auto modes = TerminalModes(pid);
  if (!modes) return testing::AssertionFailure() << "the terminal's modes cannot be read";
  if ((modes->c_lflag & ECHO) == 0 || (modes->c_lflag & ICANON) == 0) {
    return testing::AssertionFailure() << "the terminal is left without ECHO or ICANON (lflag "
                                       << std::hex << modes->c_lflag << ")\n"
                                       << term.Dump();
  }
  return testing::AssertionSuccess();
}

// ---- what the terminal shows

// Every cell's glyph and colours, the cursor and the modes.
struct Screen {
  std::vector<std::string> rows;
  std::vector<std::vector<int>> colours;  // per row: fg, bg, fg, bg, ...
  bool alternate = false, cursorVisible = false;
  int mouse = 0, cursorRow = 0, cursorCol = 0;
};

Screen Capture(const PtyTerminal& term) {
  Screen s;
  for (int row = 1; row <= term.Rows(); ++row) {
    s.rows.push_back(term.RowText(row));
    std::vector<int> colours;
    for (int col = 1; col <= term.Cols(); ++col) {
      const Cell cell = term.CellAt(row, col);
      colours.push_back(cell.fgIndex);
      colours.push_back(cell.bgIndex);
    }
    s.colours.push_back(colours);
  }
  s.alternate = term.AltScreen();
  s.cursorVisible = term.CursorVisible();
  s.mouse = term.MouseMode();
  s.cursorRow = term.CursorRow();
  s.cursorCol = term.CursorCol();
  return s;
}

testing::AssertionResult ShowsAgain(const PtyTerminal& term, const Screen& before) {
  const Screen now = Capture(term);
  for (std::size_t i = 0; i < before.rows.size(); ++i) {
    if (now.rows[i] != before.rows[i] || now.colours[i] != before.colours[i]) {
      return testing::AssertionFailure()
             << "row " << i + 1 << " shows\n  \"" << now.rows[i]
             << "\"\nnot, as before the stop,\n  \"" << before.rows[i] << "\""
             << (now.rows[i] == before.rows[i] ? " (colours)" : "");
    }
  }
  // Where a hidden cursor stands does not matter.
  const bool cursorMoved = before.cursorVisible &&
                           (now.cursorRow != before.cursorRow || now.cursorCol != before.cursorCol);
  if (now.alternate != before.alternate || now.cursorVisible != before.cursorVisible ||
      now.mouse != before.mouse || cursorMoved) {
    return testing::AssertionFailure()
           << "modes or cursor differ from before the stop: alternate screen " << now.alternate
           << ", cursor visible " << now.cursorVisible << " at " << now.cursorRow << ","
           << now.cursorCol << ", mouse mode " << now.mouse;
  }
  return testing::AssertionSuccess();
}

// The first row that holds `text`; 0 for none.
int RowOf(const PtyTerminal& term, const std::string& text) {
  for (int row = 1; row <= term.Rows(); ++row) {
    if (term.RowText(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

bool ScreenHas(const PtyTerminal& term, const std::string& text) { return RowOf(term, text) != 0; }

// ---- the places a stop may come, and a key that shows the program takes keys again

constexpr char BarWords[] = " PgUp PgDn  Search  Again  Print ";
constexpr char Prompt[] = "Text to search for: ";

testing::AssertionResult InViewer(const PtyTerminal& term) {
  if (term.RowText(25).find(BarWords) == std::string::npos)
    return testing::AssertionFailure() << "no viewer bar on row 25";
  for (int row = 1; row <= 24; ++row) {
    if (term.RowText(row).rfind("Line ", 0) != 0)
      return testing::AssertionFailure() << "row " << row << " holds no article line";
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult PromptHolds(const PtyTerminal& term, const std::string& typed) {
  if (term.RowText(25).rfind(Prompt + typed, 0) != 0 || !term.CursorVisible() ||
      term.CursorCol() != CodePoints(Prompt) + CodePoints(typed) + 1) {
    return testing::AssertionFailure() << "the search prompt does not hold \"" << typed << "\"";
  }
  return testing::AssertionSuccess();
}

struct Place {
  const char* name;
  std::string keys;  // from the menu
  std::function<testing::AssertionResult(const PtyTerminal&, const ViewerIssue&)> shown;
  std::string key;  // typed after the continue
  std::function<testing::AssertionResult(const PtyTerminal&, const ViewerIssue&)> answered;
};

const Place Places[] = {
    {"Menu", "",
     [](const PtyTerminal& t, const ViewerIssue& i) { return MenuShows(t, i.menu, {}); }, KeyEnter,
     [](const PtyTerminal& t, const ViewerIssue&) { return InViewer(t); }},
    {"Viewer", KeyEnter, [](const PtyTerminal& t, const ViewerIssue&) { return InViewer(t); },
     KeyEscape,
     [](const PtyTerminal& t, const ViewerIssue& i) { return MenuShows(t, i.menu, {}); }},
    {"SearchPrompt", std::string(KeyEnter) + "s",
     [](const PtyTerminal& t, const ViewerIssue&) { return PromptHolds(t, ""); }, "L",
     [](const PtyTerminal& t, const ViewerIssue&) { return PromptHolds(t, "L"); }},
};

void PrintTo(const Place& p, std::ostream* os) { *os << p.name; }

struct StopSignal {
  const char* name;
  int sig;
};

void PrintTo(const StopSignal& s, std::ostream* os) { *os << s.name; }

const StopSignal StopSignals[] = {{"Tstp", SIGTSTP}, {"Ttin", SIGTTIN}, {"Ttou", SIGTTOU}};

// ---- kova on the terminal, started from a shell or on its own

// `Base` is testing::Test, or testing::TestWithParam<Case> for a table of cases.
template <class Base>
class JobFixture : public Base {
 protected:
  JobFixture() {
    issue.dir.WriteFile(issue.fileName, Article{100}.Bytes());
    term.SetEnv("KOVA", KOVA_BINARY);
    term.SetEnv("PS1", "jobs$ ");
    term.SetEnv("HISTFILE", "/dev/null");
  }
  ~JobFixture() override {
    // The program, stopped or not, does not outlive the case.
    if (pid > 0 && StateOf(pid) != '\0') kill(pid, SIGKILL);
  }

  // Runs the shell with `arguments` in the issue's directory.
  void StartShell(std::vector<std::string> arguments) {
    term.SetArguments(std::move(arguments));
    term.Start(issue.dir.Path(), "/bin/bash");
  }

  // Waits for kova's menu, takes its process, and goes to `place`.
  testing::AssertionResult ReachPlace(const Place& place) {
    if (auto menu = WaitForMenu(term, issue.menu, {}); !menu) return menu;
    pid = FindProgram();
    if (pid <= 0) return testing::AssertionFailure() << "no kova process found";
    term.Send(place.keys);
    return term.WaitForCheck([&] { return place.shown(term, issue); }, place.name);
  }

  // After a continue: the screen from before the stop, and the key answered.
  void ExpectBackAndWorking(const Place& place, const Screen& before) {
    EXPECT_TRUE(term.WaitForCheck([&] { return ShowsAgain(term, before); },
                                  "the screen from before the stop"));
    term.Send(place.key);
    EXPECT_TRUE(term.WaitForCheck([&] { return place.answered(term, issue); },
                                  "what the key typed after the continue does"));
  }

  ViewerIssue issue;
  PtyTerminal term;
  pid_t pid = 0;
};

// ---- a shell script with job control: nothing but the program puts the terminal back

// The script says how the program stopped, reads a line from the terminal as it is left,
// then brings the program back to the foreground.
constexpr char JobScript[] =
    "set -m\n"
    "\"$KOVA\"\n"
    "echo \"kova stopped, status $?\"\n"
    "read -r line\n"
    "fg\n";

class ScriptJobTest : public JobFixture<testing::TestWithParam<std::tuple<Place, StopSignal>>> {};

TEST_P(ScriptJobTest, StopHandsTheTerminalBackAndFgPaintsItAgain) {
  const auto& [place, stop] = GetParam();
  StartShell({"--norc", "--noprofile", "-c", JobScript});
  ASSERT_TRUE(ReachPlace(place));
  const Screen before = Capture(term);

  kill(pid, stop.sig);
  const std::string status = "kova stopped, status " + std::to_string(128 + stop.sig);
  ASSERT_TRUE(term.WaitFor([&] { return ScreenHas(term, status); }, status));
  EXPECT_EQ(StateOf(pid), 'T');
  EXPECT_TRUE(HandedBack(term, pid));
  // The line the shell reads is echoed as it is typed; Enter ends it and runs fg.
  term.Send("go");
  ASSERT_TRUE(term.WaitFor([&] { return TrimmedRow(term, term.CursorRow()) == "go"; },
                           "the line typed, echoed"));
  term.Send("\r");

  ExpectBackAndWorking(place, before);
}

std::string ScriptCaseName(const testing::TestParamInfo<std::tuple<Place, StopSignal>>& info) {
  return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(JobControl, ScriptJobTest,
                         testing::Combine(testing::ValuesIn(Places),
                                          testing::ValuesIn(StopSignals)),
                         ScriptCaseName);

// ---- an interactive shell: its prompt, fg and bg

constexpr char ShellPrompt[] = "jobs$";

class InteractiveShellTest : public JobFixture<testing::Test> {
 protected:
  // Starts the shell and from it kova, and goes to `place`.
  testing::AssertionResult StartAt(const Place& place) {
    StartShell({"--norc", "--noprofile", "--noediting", "-i"});
    if (auto prompt = WaitForPrompt(); !prompt) return prompt;
    term.Send("\"$KOVA\"\r");
    return ReachPlace(place);
  }

  testing::AssertionResult WaitForPrompt() {
    return term.WaitFor(
        [&] { return !term.AltScreen() && TrimmedRow(term, term.CursorRow()) == ShellPrompt; },
        "the shell's prompt on the normal screen");
  }

  // Types a command: it is echoed after the prompt before Enter runs it.
  testing::AssertionResult RunCommand(const std::string& command) {
    term.Send(command);
    const std::string line = std::string(ShellPrompt) + " " + command;
    if (auto echoed =
            term.WaitFor([&] { return term.RowText(term.CursorRow()).rfind(line, 0) == 0; },
                         "\"" + command + "\" echoed after the prompt");
        !echoed)
      return echoed;
    term.Send("\r");
    return testing::AssertionSuccess();
  }
};

TEST_F(InteractiveShellTest, StopGivesThePromptBgStaysStoppedAndFgComesBackWorking) {
  const Place& viewer = Places[1];
  ASSERT_TRUE(StartAt(viewer));
  const Screen before = Capture(term);

  kill(pid, SIGTSTP);
  ASSERT_TRUE(WaitForPrompt());
  EXPECT_TRUE(ScreenHas(term, "Stopped")) << term.Dump();
  EXPECT_EQ(StateOf(pid), 'T');
  EXPECT_TRUE(HandedBack(term, pid));

  // Continued in the background, it reaches for the terminal, is stopped by SIGTTOU
  // before it draws anything, and the shell keeps the screen.
  const long switches = SwitchesOf(pid);
  const std::size_t sent = term.OutputBytes();
  ASSERT_TRUE(RunCommand("bg"));
  ASSERT_TRUE(term.WaitFor(
      [&] {
        return StateOf(pid) == 'T' && SwitchesOf(pid) != switches && ScreenHas(term, "\"$KOVA\" &");
      },
      "the program continued in the background and stopped again"));
  ASSERT_TRUE(WaitForPrompt());
  EXPECT_EQ(term.Transcript().find("\x1b[?1049h", sent), std::string::npos)
      << "the program drew from the background\n"
      << term.Dump();
  EXPECT_TRUE(HandedBack(term, pid));

  ASSERT_TRUE(RunCommand("fg"));
  ExpectBackAndWorking(viewer, before);

  // It ends as ever, and the shell has its terminal.
  term.Send(KeyEscape);
  ASSERT_TRUE(WaitForPrompt());
  EXPECT_TRUE(TerminalPutBack(term));
  ASSERT_TRUE(RunCommand("echo status=$?"));
  EXPECT_TRUE(term.WaitFor([&] { return ScreenHas(term, "status=0"); }, "exit status 0"));
}

// SIGSTOP cannot be caught: the shell writes over the program's screen and sets its own
// modes; the continue must take the terminal again all the same.
class UncaughtStopTest : public InteractiveShellTest, public testing::WithParamInterface<Place> {};

TEST_P(UncaughtStopTest, FgAfterSigstopPaintsEveryCellAndTakesKeys) {
  ASSERT_TRUE(StartAt(GetParam()));
  const Screen before = Capture(term);

  kill(pid, SIGSTOP);
  ASSERT_TRUE(term.WaitFor([&] { return ScreenHas(term, "Stopped"); }, "the shell's report"));
  ASSERT_TRUE(RunCommand("fg"));
  ExpectBackAndWorking(GetParam(), before);
}

INSTANTIATE_TEST_SUITE_P(JobControl, UncaughtStopTest, testing::ValuesIn(Places), CaseName());

// ---- no shell to continue it

// The program leads its own session, as under a terminal window: its process group is
// orphaned, and the kernel does not stop such a group on a terminal stop signal, as no
// shell could continue it. The program must not stop itself either: it stays up.
class OrphanedStopTest : public JobFixture<testing::Test> {};

TEST_F(OrphanedStopTest, TstpThatCannotStopItLeavesItUpAndWorking) {
  const Place& viewer = Places[1];
  term.Start(issue.dir.Path());
  ASSERT_TRUE(ReachPlace(viewer));
  const Screen before = Capture(term);

  // The signal is taken before the key that follows it.
  kill(pid, SIGTSTP);
  ExpectBackAndWorking(viewer, before);
  EXPECT_NE(StateOf(pid), 'T');
}

}  // namespace
}  // namespace kova::e2e
