// The printer "|COMMAND": started by the first line of a print, fed the lines on its
// standard input, kept apart from the terminal, and judged by how it ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/printer.h"
#include "platform/process_end.h"
#include "tests/unit/printer_fixture.h"

namespace kova {
namespace {

using platform::ClosePrinterStream;
using platform::EndPrintJob;
using platform::HeldConsoleText;
using platform::OpenPrinterStream;
using platform::PrintLine;

constexpr char Place[] = "Printing";

struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& param) const {
    return param.param.name;
  }
};

class PrinterCommandTest : public testing::PrinterFixture {
 protected:
  // Prints `lines` and ends the print; the exit code, 0 when the process did not end.
  int Print(const std::vector<std::string>& lines) {
    try {
      for (const std::string& line : lines) PrintLine(line, Place);
      EndPrintJob(Place);
    } catch (const testing::ProcessEnded& ended) {
      return ended.code;
    }
    return 0;
  }
};

std::string Bytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

const std::vector<std::string> ShortArticle = {"first @X1Fline", "", "caf\x82 last"};

// More than a pipe holds, so a reader that leaves early fails a write, not the end.
std::vector<std::string> LongArticle() {
  return std::vector<std::string>(2000, std::string(200, 'x'));
}

TEST_F(PrinterCommandTest, StartsOnlyWhenALineIsPrinted) {
  OpenPrinterStream("|echo started > flag; cat > out");
  EXPECT_FALSE(std::filesystem::exists(dir / "flag")) << "the command ran at open";
  EXPECT_EQ(Print(ShortArticle), 0) << HeldConsoleText();
  EXPECT_EQ(ReadBack("flag"), "started\n");
  EXPECT_EQ(ReadBack("out"), Bytes(ShortArticle));
}

TEST_F(PrinterCommandTest, EachPrintIsACommandOfItsOwn) {
  OpenPrinterStream("|echo job >> jobs; cat >> out");
  EXPECT_EQ(Print({"one"}), 0) << HeldConsoleText();
  EXPECT_EQ(Print(LongArticle()), 0) << HeldConsoleText();
  EXPECT_EQ(ReadBack("jobs"), "job\njob\n");
  EXPECT_EQ(ReadBack("out"), "one\r\n" + Bytes(LongArticle()));
}

// The command's environment: the program that runs it and what the job is, in place of what
// was inherited under those names; every other variable as it was.
TEST_F(PrinterCommandTest, TheEnvironmentTellsWhatIsPrinted) {
  ASSERT_EQ(::setenv("KOVA_TITLE", "inherited", 1), 0);
  ASSERT_EQ(::setenv("KOVA", "/elsewhere/kova", 1), 0);
  ASSERT_EQ(::setenv("KOVA_KEEP", "kept", 1), 0);
  OpenPrinterStream(
      "|printf '%s\\n' \"$KOVA\" \"$KOVA_TITLE\" \"$KOVA_ARTICLE\" \"$KOVA_ISSUE\" \"$KOVA_KEEP\" "
      "> env;"
      " env | grep -c '^KOVA_TITLE=' >> env; cat > /dev/null");
  const platform::PrintJob job{
      .title = "Caf\xC3\xA9 news", .article = "NEWS.TXT", .issue = "mag/issue7.zip"};
  int code = 0;
  try {
    PrintLine("a line", Place, job);
    EndPrintJob(Place);
  } catch (const testing::ProcessEnded& ended) {
    code = ended.code;
  }
  ::unsetenv("KOVA_TITLE");
  ::unsetenv("KOVA");
  ::unsetenv("KOVA_KEEP");
  EXPECT_EQ(code, 0) << HeldConsoleText();
  const std::string program = std::filesystem::canonical("/proc/self/exe").string();
  EXPECT_EQ(ReadBack("env"), program + "\nCaf\xC3\xA9 news\nNEWS.TXT\nmag/issue7.zip\nkept\n1\n");
}

TEST_F(PrinterCommandTest, EndWithoutAPrintStartsNothing) {
  OpenPrinterStream("|echo started > flag");
  EXPECT_EQ(Print({}), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "flag"));
}

// ---- where relative names are taken: the directory the program started in, or the issue's

struct PlaceCase {
  const char* name;
  const char* device;
  platform::PrinterNamedBy namedBy;
  const char* madeIn;   // "start" or "issue": where the file exists beforehand, or null
  const char* landsIn;  // where the printed line must be found
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class PrinterPlace : public PrinterCommandTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PrinterPlace, RelativeNamesStartWhereTheyShould) {
  const PlaceCase& c = GetParam();
  const std::filesystem::path start = dir / "start";
  std::filesystem::create_directory(start);
  const int startFd = ::open(start.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(startFd, 0);
  platform::SetPrinterStartDirectory(startFd);
  auto in = [&](const std::string& where) { return where == "start" ? start : dir; };
  if (c.madeIn != nullptr) std::ofstream(in(c.madeIn) / "spool.prn", std::ios::binary);
  OpenPrinterStream(c.device, c.namedBy);
  const int code = Print({"printed"});
  ClosePrinterStream();
  platform::SetPrinterStartDirectory(-1);
  ::close(startFd);
  EXPECT_EQ(code, 0) << HeldConsoleText();
  const std::string other = std::string(c.landsIn) == "start" ? "issue" : "start";
  std::ifstream landed(in(c.landsIn) / "spool.prn", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(landed), {}), "printed\r\n");
  EXPECT_EQ(std::filesystem::exists(in(other) / "spool.prn"),
            c.madeIn != nullptr && other == c.madeIn)
      << "the other directory's file was touched or made";
  if (std::filesystem::exists(in(other) / "spool.prn")) {
    EXPECT_EQ(std::filesystem::file_size(in(other) / "spool.prn"), 0u);
  }
}

using platform::PrinterNamedBy;
// clang-format off
const PlaceCase PlaceCases[] = {
    {"UsersPathInTheStartDirectory",   "spool.prn",        PrinterNamedBy::User,  "start", "start"},
    {"UsersDotPathInTheStartDirectory", "./spool.prn",      PrinterNamedBy::User,  "start", "start"},
    {"BuildsDefaultInTheIssue",        "spool.prn",        PrinterNamedBy::Build, "issue", "issue"},
    {"UsersCommandInTheStartDirectory", "|cat > spool.prn", PrinterNamedBy::User,  nullptr, "start"},
    {"BuildsCommandInTheStartDirectory", "|cat > spool.prn", PrinterNamedBy::Build, nullptr, "start"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Printer, PrinterPlace, ::testing::ValuesIn(PlaceCases), CaseName());

// ---- how a command ends

struct EndCase {
  const char* name;
  const char* command;
  bool longArticle;
  int code;
  const char* reason;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class PrinterCommandEnd : public PrinterCommandTest,
                          public ::testing::WithParamInterface<EndCase> {};

TEST_P(PrinterCommandEnd, GivesThePrintersError) {
  const EndCase& c = GetParam();
  WriteFile("plain", "#!/bin/sh\n");  // not executable
  OpenPrinterStream(c.command);
  EXPECT_EQ(Print(c.longArticle ? LongArticle() : ShortArticle), c.code);
  const std::string report =
      "Runtime error " + std::to_string(c.code) + " at Printing (printer " + c.reason + ").\n";
  EXPECT_EQ(HeldConsoleText(), c.code == 0 ? "" : report);
}

// clang-format off
const EndCase EndCases[] = {
    {"ReadsAllAndSucceeds",          "|cat > /dev/null",       false, 0,   ""},
    {"ExitsNonZero",                 "|cat > /dev/null; exit 3", false, 162, "failure"},
    {"ExitsNonZeroUnread",           "|exit 3",                false, 162, "failure"},
    {"ExitsNonZeroMidway",           "|exit 3",                true,  162, "failure"},
    {"KilledBySignal",               "|cat > /dev/null; kill -9 $$", false, 162, "failure"},
    {"ReadsNothingButSucceeds",      "|true",                  false, 162, "failure"},
    {"StopsReadingEarly",            "|head -c 10 > /dev/null", false, 162, "failure"},
    {"StopsReadingMidway",           "|head -c 10 > /dev/null", true,  162, "failure"},
    {"NotFound",                     "|/nonexistent/command",  false, 152, "not ready"},
    {"NotFoundMidway",               "|/nonexistent/command",  true,  152, "not ready"},
    {"NotRunnable",                  "|./plain",               false, 152, "not ready"},
    {"EmptyCommand",                 "|",                      false, 162, "failure"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Printer, PrinterCommandEnd, ::testing::ValuesIn(EndCases), CaseName());

TEST_F(PrinterCommandTest, LinesBeforeAFailureStaySent) {
  OpenPrinterStream("|head -c 10 > out");
  EXPECT_EQ(Print(ShortArticle), 162);
  EXPECT_EQ(ReadBack("out"), Bytes(ShortArticle).substr(0, 10));
}

// ---- a command that neither reads nor ends

struct StallCase {
  const char* name;
  const char* command;
  bool longArticle;
};

void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class PrinterCommandStall : public PrinterCommandTest,
                            public ::testing::WithParamInterface<StallCase> {};

TEST_P(PrinterCommandStall, IsAWriteFault) {
  const StallCase& c = GetParam();
  platform::SetPrinterStallLimitMs(100);
  OpenPrinterStream(c.command);
  EXPECT_EQ(Print(c.longArticle ? LongArticle() : ShortArticle), 160);
  EXPECT_EQ(HeldConsoleText(), "Runtime error 160 at Printing (printer write fault).\n");
}

// clang-format off
const StallCase StallCases[] = {
    {"NeverReadsAndTheLinesFit", "|sleep 3",                    false},
    {"NeverReadsWhileLinesGoOut", "|sleep 3",                   true},
    {"ReadsAllButNeverEnds",     "|cat > /dev/null; sleep 3",   false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Printer, PrinterCommandStall, ::testing::ValuesIn(StallCases), CaseName());

// ---- Ctrl-Break while waiting for a command, at the default stall limit

class PrinterCommandBreak : public PrinterCommandTest,
                            public ::testing::WithParamInterface<StallCase> {};

TEST_P(PrinterCommandBreak, EndsWithCaretCAnd255) {
  const StallCase& c = GetParam();
  OpenPrinterStream(c.command);
  std::thread breaker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::raise(SIGINT);
  });
  const int code = Print(c.longArticle ? LongArticle() : ShortArticle);
  breaker.join();
  EXPECT_EQ(code, 255);
  EXPECT_EQ(HeldConsoleText(), "^C\n");
}

INSTANTIATE_TEST_SUITE_P(Printer, PrinterCommandBreak, ::testing::ValuesIn(StallCases), CaseName());

// ---- a command given up on does not outlive the print

// The processes of session `session` still running, from /proc. A zombie has ended: only
// its exit status is left, for a parent that may never ask.
std::vector<pid_t> RunningInSession(pid_t session) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process that ends between the listing and the read fails the read (ESRCH): it is
    // not running.
    const int fd = ::open((entry.path() / "stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buffer[1024];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got <= 0) continue;
    const std::string stat(buffer, static_cast<std::size_t>(got));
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

struct GiveUpCase {
  const char* name;
  const char* command;  // writes its session id to "session" first
  bool longArticle;
  bool ctrlBreak;  // else the stall limit is short
  int code;
};

void PrintTo(const GiveUpCase& c, std::ostream* os) { *os << c.name; }

class PrinterCommandGivenUp : public PrinterCommandTest,
                              public ::testing::WithParamInterface<GiveUpCase> {};

TEST_P(PrinterCommandGivenUp, LeavesNoProcessOfItsSession) {
  const GiveUpCase& c = GetParam();
  if (!c.ctrlBreak) platform::SetPrinterStallLimitMs(300);
  OpenPrinterStream(c.command);
  // The break comes once the command has started, so its session is known.
  std::thread breaker([&] {
    if (!c.ctrlBreak) return;
    for (int n = 0; n < 500 && ReadBack("session").empty(); ++n)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::raise(SIGINT);
  });
  const int code = Print(c.longArticle ? LongArticle() : ShortArticle);
  breaker.join();
  EXPECT_EQ(code, c.code) << HeldConsoleText();
  const std::string written = ReadBack("session");
  ASSERT_FALSE(written.empty()) << "the command never started";
  const pid_t session = std::stoi(written);
  std::vector<pid_t> left = RunningInSession(session);
  for (int n = 0; n < 100 && !left.empty(); ++n) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    left = RunningInSession(session);
  }
  EXPECT_TRUE(left.empty()) << left.size() << " processes of the command's session left, such as "
                            << left.front();
  if (!left.empty()) ::kill(-session, SIGKILL);
}

// clang-format off
const GiveUpCase GiveUpCases[] = {
    {"StallsTakingNothing",   "|echo $$ > session; sleep 100 & sleep 100",               true,  false, 160},
    {"ReadsAllButNeverEnds",  "|echo $$ > session; cat > /dev/null; sleep 100",          false, false, 160},
    {"IgnoresSigterm",        "|trap '' TERM; echo $$ > session; sleep 100",             true,  false, 160},
    {"ClosesItsInputAndStays", "|echo $$ > session; exec 0<&-; sleep 100",               true,  false, 162},
    {"CtrlBreak",             "|echo $$ > session; sleep 100",                           false, true,  255},
    {"CtrlBreakIgnoringTerm", "|trap '' TERM; echo $$ > session; sleep 100",             false, true,  255},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Printer, PrinterCommandGivenUp, ::testing::ValuesIn(GiveUpCases),
                         CaseName());

// ---- kept apart from this process

TEST_F(PrinterCommandTest, RunsInASessionOfItsOwnWithNothingOfOurs) {
  // A descriptor opened without close-on-exec, as a library might.
  const int stray = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(stray, 3);
  // This process ignores SIGPIPE (the printer's own doing) and blocks SIGUSR1.
  sigset_t usr1, before;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &usr1, &before), 0);
  // The descriptors are read before the group's own redirection changes them, and the
  // signal masks by the shell's own reading, with no child of its running.
  const std::string command =
      "|cat > /dev/null; read pid comm state ppid group session rest < /proc/$$/stat;"
      " o=$(readlink /proc/$$/fd/1); e=$(readlink /proc/$$/fd/2);"
      " { echo \"$session $$ $o $e\";"
      "   [ -e /proc/$$/fd/" +
      std::to_string(stray) +
      " ] && echo inherited || echo closed;"
      // Read by the shell itself: while it waits for a child of its own it may block
      // signals for a moment, which is not what it was started with.
      "   while read key value; do case $key in SigBlk:|SigIgn:) echo $key $value;; esac;"
      "   done < /proc/$$/status; } > out";
  OpenPrinterStream(command.c_str());
  const int code = Print(ShortArticle);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::close(stray);
  ASSERT_EQ(code, 0) << HeldConsoleText();

  std::istringstream out(ReadBack("out"));
  std::string session, shell, stdoutTarget, stderrTarget, strayState, blockedLabel, ignoredLabel;
  std::string blocked, ignored;
  out >> session >> shell >> stdoutTarget >> stderrTarget >> strayState >> blockedLabel >>
      blocked >> ignoredLabel >> ignored;
  EXPECT_EQ(session, shell) << "not the leader of a session of its own";
  EXPECT_EQ(stdoutTarget, "/dev/null");
  EXPECT_EQ(stderrTarget, "/dev/null");
  EXPECT_EQ(strayState, "closed");
  EXPECT_EQ(blockedLabel + blocked, "SigBlk:0000000000000000");
  // The C library's own two signals (32, 33) it may leave ignored; no other may be.
  ASSERT_EQ(ignoredLabel, "SigIgn:");
  const unsigned long long mask = std::stoull(ignored, nullptr, 16);
  EXPECT_EQ(mask & ~(3ULL << 31), 0u) << "ignored: " << ignored;
}

}  // namespace
}  // namespace kova
