// The printer stream against an issue directory that tries to redirect it, and against a
// printer that stalls.
#include "platform/printer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "platform/process_end.h"
#include "tests/unit/printer_fixture.h"

namespace kova {
namespace {

using platform::ClosePrinterStream;
using platform::HeldConsoleText;
using platform::OpenPrinterStream;
using platform::PrintLine;

constexpr char Place[] = "Printing";

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A pseudo-terminal pair; the slave's name is what a printer device would be.
struct Pty {
  int master = -1;
  std::string slaveName;
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slaveName = ::ptsname(master);
  }
  ~Pty() {
    if (master >= 0) ::close(master);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  bool Ok() const { return !slaveName.empty(); }
  // What reached the master side; waits a little, as a pty passes bytes on asynchronously.
  std::string Received() const {
    std::string got;
    pollfd ready{master, POLLIN, 0};
    char buffer[256];
    while (::poll(&ready, 1, 200) > 0 && (ready.revents & POLLIN) != 0) {
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
};

// Ends a wait the printer failed to end itself: after a while it closes the reader, so
// a hang shows as a failed test (the write fails, 162) instead of a run that never ends.
class ReaderWatchdog {
 public:
  explicit ReaderWatchdog(int reader) : reader_(reader), thread_([this] { Watch(); }) {}
  ~ReaderWatchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  ReaderWatchdog(const ReaderWatchdog&) = delete;
  ReaderWatchdog& operator=(const ReaderWatchdog&) = delete;
  // Whether it had to step in; the reader is then closed.
  bool Fired() const { return fired_; }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!wake_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; })) {
      fired_ = true;
      ::close(reader_);
    }
  }
  int reader_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  bool fired_ = false;
  std::thread thread_;
};

class PrinterHardening : public testing::PrinterFixture {
 protected:
  // A FIFO "LPT1" with a reader that has not read yet, so the open finds it ready.
  int FifoWithReader() {
    EXPECT_EQ(::mkfifo("LPT1", 0600), 0);
    int reader = ::open("LPT1", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(reader, 0);
    ::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) & ~O_NONBLOCK);
    return reader;
  }

  // Prints until the process ends; far more than a pipe holds, so a printer that takes
  // nothing is reached.
  int ExitCodeOfPrintingForever() {
    return ExitCodeOf([] {
      for (int n = 0; n < 100000; ++n) PrintLine(std::string(255, 'x'), Place);
    });
  }

  static void ExpectReport(int code, const char* reason) {
    EXPECT_EQ(std::string(HeldConsoleText()),
              "Runtime error " + std::to_string(code) + " at Printing (printer " + reason + ").\n");
  }
};

// ---- a relative device that is a link, symbolic or hard

struct LinkCase {
  const char* name;
  const char* device;
  void (*make)();  // in the issue's directory, which is the current one
  const char* victim;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

void WriteVictim() { std::ofstream("victim", std::ios::binary) << "precious\n"; }

// Test names from the cases' own names.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& param) const {
    return param.param.name;
  }
};

const LinkCase LinkCases[] = {
    {"LinkToAFile", "LPT1",
     [] {
       WriteVictim();
       std::filesystem::create_symlink("victim", "LPT1");
     },
     "victim"},
    {"AbsoluteLinkToAFile", "LPT1",
     [] {
       WriteVictim();
       std::filesystem::create_symlink(std::filesystem::absolute("victim"), "LPT1");
     },
     "victim"},
    {"DanglingLinkIsNotFollowedToCreate", "LPT1",
     [] { std::filesystem::create_symlink("victim", "LPT1"); }, "victim"},
    {"LinkedDirectoryOnTheWay", "spool/LPT1",
     [] {
       std::filesystem::create_directory("real");
       std::ofstream("real/LPT1", std::ios::binary) << "precious\n";
       std::filesystem::create_directory_symlink("real", "spool");
     },
     "real/LPT1"},
    {"LinkToAFileThroughADirectory", "./spool/LPT1",
     [] {
       WriteVictim();
       std::filesystem::create_directory("spool");
       std::filesystem::create_symlink("../victim", "spool/LPT1");
     },
     "victim"},
    // A hard link names the file as much as its other name does, which may lie outside.
    {"HardLinkToAFile", "LPT1",
     [] {
       std::filesystem::create_directory("outside");
       std::ofstream("outside/victim", std::ios::binary) << "precious\n";
       std::filesystem::create_hard_link("outside/victim", "LPT1");
     },
     "outside/victim"},
    {"HardLinkThroughADirectory", "./spool/LPT1",
     [] {
       WriteVictim();
       std::filesystem::create_directory("spool");
       std::filesystem::create_hard_link("victim", "spool/LPT1");
     },
     "victim"},
};

class PrinterLink : public PrinterHardening, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(PrinterLink, IsNotReadyAndTheTargetIsUntouched) {
  const LinkCase& c = GetParam();
  c.make();
  const bool existed = std::filesystem::exists(c.victim);
  OpenPrinterStream(c.device);
  EXPECT_EQ(ExitCodeOf([] { PrintLine("secret", Place); }), 152);
  ExpectReport(152, "not ready");
  ClosePrinterStream();
  if (existed) {
    EXPECT_EQ(ReadAll(c.victim), "precious\n");
  } else {
    EXPECT_FALSE(std::filesystem::exists(c.victim)) << "the link was followed to create it";
  }
}

INSTANTIATE_TEST_SUITE_P(Printer, PrinterLink, ::testing::ValuesIn(LinkCases), CaseName());

// ---- a relative device named as a directory

struct DirectoryNameCase {
  const char* name;
  const char* device;
};

void PrintTo(const DirectoryNameCase& c, std::ostream* os) { *os << c.name; }

// A name that ends in "/" or "/." names a directory, as the kernel reads it: the file
// before it is not the printer, and a directory is none either.
const DirectoryNameCase DirectoryNameCases[] = {
    {"FileThenSlash", "LPT1/"},      {"FileThenDot", "LPT1/."},
    {"FileThenDotSlash", "LPT1/./"}, {"FileInADirectoryThenDot", "./spool/LPT1/."},
    {"DirectoryThenDot", "spool/."},
};

class PrinterDirectoryName : public PrinterHardening,
                             public ::testing::WithParamInterface<DirectoryNameCase> {};

TEST_P(PrinterDirectoryName, IsAGeneralFailureAndNoFileGetsTheLine) {
  WriteFile("LPT1", "");
  std::filesystem::create_directory("spool");
  WriteFile("spool/LPT1", "");
  OpenPrinterStream(GetParam().device);
  EXPECT_EQ(ExitCodeOf([] { PrintLine("astray", Place); }), 162);
  ExpectReport(162, "failure");
  EXPECT_EQ(ReadAll(dir / "LPT1"), "");
  EXPECT_EQ(ReadAll(dir / "spool/LPT1"), "");
}

INSTANTIATE_TEST_SUITE_P(Printer, PrinterDirectoryName, ::testing::ValuesIn(DirectoryNameCases),
                         CaseName());

TEST_F(PrinterHardening, ARelativeDeviceInARealDirectoryStillPrints) {
  std::filesystem::create_directory("spool");
  WriteFile("spool/LPT1", "");
  OpenPrinterStream("./spool//LPT1");
  PrintLine("through the directory", Place);
  EXPECT_EQ(ReadAll(dir / "spool/LPT1"), "through the directory\r\n");
}

TEST_F(PrinterHardening, ACharacterDeviceInTheIssueIsAPrinter) {
  // Not /dev/null, which may be this process's standard input, and so no printer.
  struct stat zero;
  ASSERT_EQ(::stat("/dev/zero", &zero), 0);
  if (::mknod("LPT1", S_IFCHR | 0600, zero.st_rdev) != 0)
    GTEST_SKIP() << "no device nodes can be made here";
  OpenPrinterStream("LPT1");
  EXPECT_NO_THROW(PrintLine("to the device", Place)) << HeldConsoleText();
}

// Only the issue's directory is kept from hard links: a path the build or the user gave
// in full, or the user named, is theirs.
TEST_F(PrinterHardening, AHardLinkNamedOutsideTheIssueStillPrints) {
  WriteFile("target", "");
  std::filesystem::create_hard_link("target", "linked");
  OpenPrinterStream((dir / "linked").c_str());
  PrintLine("absolute", Place);
  OpenPrinterStream("linked", platform::PrinterNamedBy::User);
  PrintLine("named", Place);
  EXPECT_EQ(ReadAll(dir / "target"), "absolute\r\nnamed\r\n");
}

TEST_F(PrinterHardening, AnAbsoluteDeviceIsStillReachedThroughALink) {
  // Device nodes are often links (/dev/usb/lp0); the build chose the path, not the issue.
  WriteFile("target", "");
  std::filesystem::create_symlink(dir / "target", dir / "link");
  OpenPrinterStream((dir / "link").c_str());
  PrintLine("linked", Place);
  EXPECT_EQ(ReadAll(dir / "target"), "linked\r\n");
}

// ---- the terminal the program runs on

class PrinterOwnTerminal : public PrinterHardening, public ::testing::WithParamInterface<int> {};

// The pty stands in for the user's terminal as one standard stream, and the printer
// device names it.
TEST_P(PrinterOwnTerminal, IsNotReadyAndGetsNothing) {
  const int stream = GetParam();
  Pty pty;
  if (!pty.Ok()) GTEST_SKIP() << "no pseudo-terminals";
  int slave = ::open(pty.slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(slave, &before), 0);
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved = ::dup(stream);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(::dup2(slave, stream), stream);
  OpenPrinterStream(pty.slaveName.c_str());
  int code = 0;
  try {
    PrintLine("secret", Place);
  } catch (const testing::ProcessEnded& e) {
    code = e.code;
  }
  const bool ownTerminal = platform::IsOwnTerminal(slave);
  // Back before anything is reported: a failure message must not go to the pty.
  ::dup2(saved, stream);
  ::close(saved);
  termios after{};
  ASSERT_EQ(::tcgetattr(slave, &after), 0);
  ::close(slave);
  EXPECT_EQ(code, 152);
  ExpectReport(152, "not ready");
  EXPECT_TRUE(ownTerminal);
  EXPECT_EQ(after.c_oflag, before.c_oflag) << "the user's terminal modes were changed";
  EXPECT_EQ(pty.Received(), "");
}

std::string StreamName(const ::testing::TestParamInfo<int>& param) {
  constexpr const char* Names[] = {"Stdin", "Stdout", "Stderr"};
  return Names[param.param];
}

INSTANTIATE_TEST_SUITE_P(Printer, PrinterOwnTerminal,
                         ::testing::Values(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO), StreamName);

// The controlling terminal, by its own name or as /dev/tty, in a child whose session has
// the pty as its terminal and whose standard streams are elsewhere.
TEST_F(PrinterHardening, TheControllingTerminalIsNotReadyByAnyName) {
  Pty pty;
  if (!pty.Ok()) GTEST_SKIP() << "no pseudo-terminals";
  for (const std::string& name : {pty.slaveName, std::string("/dev/tty")}) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int code = 1;
      try {
        int slave = ::open(pty.slaveName.c_str(), O_RDWR | O_NOCTTY);
        if (::setsid() < 0 || slave < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(2);
        ::close(slave);
        OpenPrinterStream(name.c_str());
        PrintLine("secret", Place);
        code = 0;
      } catch (const testing::ProcessEnded& e) {
        code = e.code;
      } catch (...) {
        code = 3;
      }
      ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 152) << name << " (2: no controlling terminal to set up)";
    EXPECT_EQ(pty.Received(), "") << name;
  }
}

struct TerminalCheckCase {
  const char* name;
  int (*open)(const Pty& pty);
  bool own;
};

void PrintTo(const TerminalCheckCase& c, std::ostream* os) { *os << c.name; }

class PrinterTerminalCheck : public PrinterHardening,
                             public ::testing::WithParamInterface<TerminalCheckCase> {};

TEST_P(PrinterTerminalCheck, TellsTheOwnTerminalFromOtherFiles) {
  Pty pty;
  if (!pty.Ok()) GTEST_SKIP() << "no pseudo-terminals";
  WriteFile("LPT1", "");
  int fd = GetParam().open(pty);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(platform::IsOwnTerminal(fd), GetParam().own);
  ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Printer, PrinterTerminalCheck,
    ::testing::Values(
        TerminalCheckCase{"AnotherTerminalLine",
                          [](const Pty& pty) {
                            return ::open(pty.slaveName.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
                          },
                          false},
        TerminalCheckCase{"ARegularFile",
                          [](const Pty&) { return ::open("LPT1", O_WRONLY | O_CLOEXEC); }, false},
        TerminalCheckCase{"AFifo",
                          [](const Pty&) {
                            ::mkfifo("fifo", 0600);
                            return ::open("fifo", O_RDWR | O_CLOEXEC);
                          },
                          false},
        TerminalCheckCase{"TheStandardOutputReopened",
                          [](const Pty&) {
                            // A socket cannot be opened again by name; a copy is the same.
                            int fd = ::open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_CLOEXEC);
                            return fd >= 0 ? fd : ::dup(STDOUT_FILENO);
                          },
                          true}),
    CaseName());

// ---- a printer that stalls

TEST_F(PrinterHardening, APrinterThatTakesNothingIsAWriteFault) {
  platform::SetPrinterStallLimitMs(200);
  int reader = FifoWithReader();
  OpenPrinterStream("LPT1");
  int code = 0;
  bool fired = false;
  {
    ReaderWatchdog watchdog(reader);
    code = ExitCodeOfPrintingForever();
    fired = watchdog.Fired();
  }
  EXPECT_FALSE(fired) << "the write waited on until the reader was taken away";
  EXPECT_EQ(code, 160);
  ExpectReport(160, "write fault");
  if (!fired) ::close(reader);
}

// One line takes far longer than the stall limit to go through, but the printer takes
// some of it all the time: that is waited for.
TEST_F(PrinterHardening, ASlowButMovingPrinterGetsEveryByte) {
  platform::SetPrinterStallLimitMs(300);
  std::vector<std::string> lines{std::string(160000, 'L')};
  for (int n = 0; n < 100; ++n) lines.push_back(std::string(255, static_cast<char>('a' + n % 26)));
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  int reader = FifoWithReader();
  OpenPrinterStream("LPT1");
  std::string got;
  std::thread slowReader([&] {
    char buffer[4096];
    while (got.size() < expected.size()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      ssize_t n = ::read(reader, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
  });
  int code = 0;
  try {
    for (const std::string& line : lines) PrintLine(line, Place);
  } catch (const testing::ProcessEnded& e) {
    code = e.code;
  }
  ClosePrinterStream();  // the reader sees the end, even when bytes went missing
  slowReader.join();
  ::close(reader);
  EXPECT_EQ(code, 0) << HeldConsoleText();
  EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size() << " bytes";
}

// Ctrl-Break while the printer takes nothing, the signal taken by the waiting thread
// (which it interrupts) or by another one (which it does not).
class PrinterBreak : public PrinterHardening, public ::testing::WithParamInterface<bool> {};

TEST_P(PrinterBreak, EndsWithCaretCAnd255) {
  const bool toTheWaitingThread = GetParam();
  int reader = FifoWithReader();
  OpenPrinterStream("LPT1");
  const pthread_t waiting = ::pthread_self();
  int code = 0;
  bool fired = false;
  {
    ReaderWatchdog watchdog(reader);
    std::thread breaker([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (toTheWaitingThread) {
        ::pthread_kill(waiting, SIGINT);
      } else {
        std::raise(SIGINT);
      }
    });
    code = ExitCodeOfPrintingForever();
    breaker.join();
    fired = watchdog.Fired();
  }
  EXPECT_FALSE(fired) << "the Ctrl-Break was not served while waiting";
  EXPECT_EQ(code, 255);
  EXPECT_EQ(HeldConsoleText(), "^C\n");
  EXPECT_FALSE(platform::BreakPending());
  if (!fired) ::close(reader);
}

std::string BreakName(const ::testing::TestParamInfo<bool>& param) {
  return param.param ? "ToTheWaitingThread" : "ToAnotherThread";
}

INSTANTIATE_TEST_SUITE_P(Printer, PrinterBreak, ::testing::Bool(), BreakName);

}  // namespace
}  // namespace kova
