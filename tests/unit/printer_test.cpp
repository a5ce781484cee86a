/*
 * Checks what the device receives when a line is printed, and which exit code each kind of failure
 * ends with. A test sets up a file, FIFO, directory or terminal as the device, opens the stream on
 * it and prints; a failed open stays silent until the first line is printed. The end of the
 * process arrives as an exception carrying the code, which is 150 plus the number from the errno
 * table at the bottom: a missing device is ENOENT, 2, hence 152. The open stream outlives the
 * calls that use it, so the fixture closes it after each test.
 */
#include "platform/printer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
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

// Where the caller says it printed from; the report names it, then the reason.
constexpr char Place[] = "Printing";

class PrinterTest : public testing::PrinterFixture {
 protected:
  // The report must carry the number and nothing of the device or the bytes printed.
  static void ExpectReport(int code) {
    std::string held(HeldConsoleText());
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test; the reason after "(printer " is left open.
    EXPECT_EQ(held.rfind("Runtime error " + std::to_string(code) + " at Printing (printer ", 0), 0u)
        << held;
    EXPECT_EQ(held.find("LPT1"), std::string::npos) << held;
    EXPECT_EQ(held.find("secret"), std::string::npos) << held;
  }

  // The file-status flags of this process's one write-only descriptor on `name`.
  int WriterFlags(const std::string& name) {
    // The links under /proc/self/fd hold resolved paths, so the name is resolved too before
    // comparing. The file must exist, or canonical throws.
    std::filesystem::path target = std::filesystem::canonical(dir / name);
    int found = -1;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      // A descriptor that cannot be read as a link yields an empty path, which never equals the
      // target, so it is skipped.
      if (std::filesystem::read_symlink(entry.path(), ec) != target) continue;
      std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
      std::string key;
      int flags = -1;
      // The kernel writes the flags in octal, close-on-exec included, which F_GETFL would not
      // report.
      while (info >> key)
        if (key == "flags:") info >> std::oct >> flags;
      // The access mode is a two-bit value, not a flag, so it is masked out first. This passes
      // over the read end that a FIFO test holds on the same path.
      if (flags >= 0 && (flags & O_ACCMODE) == O_WRONLY) {
        EXPECT_EQ(found, -1) << "more than one writer on " << name;
        found = flags;
      }
    }
    // Still -1 when no writer was found; callers check for that before testing bits, since -1 has
    // every bit set.
    return found;
  }

  // A FIFO "LPT1" with a blocking reader, so the printer's open finds it ready.
  int FifoWithReader() {
    EXPECT_EQ(::mkfifo("LPT1", 0600), 0);
    // A blocking open would wait here for a writer that only comes later on this same thread. The
    // flag is cleared afterwards so that reads wait for data.
    int reader = ::open("LPT1", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(reader, 0);
    ::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) & ~O_NONBLOCK);
    return reader;
  }
};

TEST_F(PrinterTest, SendsEachLineUnchangedWithCrLf) {
  WriteFile("LPT1", "");
  OpenPrinterStream("LPT1");
  // The length is given because of the NUL inside, and the literal is split so that the "c" is not
  // taken as another hex digit of \x1A.
  const std::string raw(
      "a\0b\x1A"
      "c\xFF",
      6);
  PrintLine("First line", Place);
  PrintLine("", Place);
  PrintLine("@1Coded @Ftext@7", Place);
  PrintLine(raw, Place);
  PrintLine("trailing blanks  ", Place);
  // The stream is still open here, so each line must have reached the file by the time its print
  // call returned.
  EXPECT_EQ(ReadBack("LPT1"),
            "First line\r\n\r\n@1Coded @Ftext@7\r\n" + raw + "\r\ntrailing blanks  \r\n");
  EXPECT_EQ(HeldConsoleText(), "");
}

TEST_F(PrinterTest, AppendsToWhatTheFileHeld) {
  WriteFile("LPT1", "earlier job\r\n");
  OpenPrinterStream("LPT1");
  PrintLine("new", Place);
  EXPECT_EQ(ReadBack("LPT1"), "earlier job\r\nnew\r\n");
}

TEST_F(PrinterTest, StreamIsWriteOnlyAppendingCloseOnExecAndBlocking) {
  WriteFile("LPT1", "");
  OpenPrinterStream("LPT1");
  int flags = WriterFlags("LPT1");
  ASSERT_GE(flags, 0);
  EXPECT_TRUE(flags & O_APPEND);
  EXPECT_TRUE(flags & O_CLOEXEC);
  EXPECT_FALSE(flags & O_NONBLOCK);
}

TEST_F(PrinterTest, FifoStreamBlocksOnceOpened) {
  int reader = FifoWithReader();
  OpenPrinterStream("LPT1");
  int flags = WriterFlags("LPT1");
  ASSERT_GE(flags, 0);
  EXPECT_FALSE(flags & O_NONBLOCK) << "writes must wait for a slow printer";
  ::close(reader);
}

TEST_F(PrinterTest, MissingDeviceShowsAtTheFirstLineNotAtOpen) {
  OpenPrinterStream("LPT1");
  EXPECT_EQ(HeldConsoleText(), "") << "the open is not reported";
  EXPECT_FALSE(std::filesystem::exists(dir / "LPT1")) << "the open must not create it";
  EXPECT_EQ(ExitCodeOf([] { PrintLine("secret", Place); }), 152);
  ExpectReport(152);
}

TEST_F(PrinterTest, FailedOpenIsRememberedNotRetried) {
  OpenPrinterStream("LPT1");
  // The device appears only after the failed open; a retry at the first line would find it and
  // print.
  WriteFile("LPT1", "");
  EXPECT_EQ(ExitCodeOf([] { PrintLine("x", Place); }), 152);
  EXPECT_EQ(ReadBack("LPT1"), "");
}

TEST_F(PrinterTest, ClosedOrNeverOpenedStreamIsNotReady) {
  EXPECT_EQ(ExitCodeOf([] { PrintLine("x", Place); }), 152);
  WriteFile("LPT1", "");
  OpenPrinterStream("LPT1");
  PrintLine("one", Place);
  ClosePrinterStream();
  EXPECT_EQ(ExitCodeOf([] { PrintLine("two", Place); }), 152);
  EXPECT_EQ(ReadBack("LPT1"), "one\r\n");
}

TEST_F(PrinterTest, FifoWithoutReaderDoesNotHangTheOpen) {
  ASSERT_EQ(::mkfifo("LPT1", 0600), 0);
  OpenPrinterStream("LPT1");  // a blocking open would wait here for a reader
  EXPECT_EQ(ExitCodeOf([] { PrintLine("secret", Place); }), 152);
  ExpectReport(152);
}

TEST_F(PrinterTest, SlowPrinterIsWaitedForAndGetsEveryByte) {
  // Far more than a pipe holds, so the writer must wait for the reader again and again.
  constexpr int Lines = 1000;
  std::string expected;
  for (int n = 0; n < Lines; ++n)
    expected += std::string(255, static_cast<char>('A' + n % 26)) + "\r\n";
  int reader = FifoWithReader();
  OpenPrinterStream("LPT1");
  std::string got;
  std::thread drain([&] {
    char buffer[4096];
    // Counts bytes because the end of the stream comes only once the writer closes; a read of 0 or
    // less covers the case where some are lost.
    while (got.size() < expected.size()) {
      ssize_t n = ::read(reader, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
  });
  int ended = 0;
  // The end must be caught here: an exception leaving the test while the thread is joinable would
  // terminate the whole run.
  try {
    for (int n = 0; n < Lines; ++n)
      PrintLine(std::string(255, static_cast<char>('A' + n % 26)), Place);
  } catch (const testing::ProcessEnded& e) {
    ended = e.code;
  }
  ClosePrinterStream();  // the reader sees the end, even when bytes went missing
  drain.join();
  ::close(reader);
  EXPECT_EQ(ended, 0) << HeldConsoleText();
  // Compared as a bool so that a mismatch reports two sizes instead of dumping 257,000 bytes (1000
  // lines of 255 plus CR LF).
  EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size() << " bytes";
}

TEST_F(PrinterTest, ReaderGoneIsGeneralFailureNotSigpipe) {
  int reader = FifoWithReader();
  OpenPrinterStream("LPT1");
  PrintLine("before", Place);
  char buffer[16] = {};
  // Takes the first line out before the reader closes; from then on a write fails with EPIPE, 12
  // in the table, so 162.
  ASSERT_EQ(::read(reader, buffer, sizeof buffer), 8);
  EXPECT_EQ(std::string(buffer, 8), "before\r\n") << "lines before the failure stay written";
  ::close(reader);
  // Without SIGPIPE ignored the test process dies here.
  EXPECT_EQ(ExitCodeOf([] { PrintLine("secret", Place); }), 162);
  ExpectReport(162);
}

TEST_F(PrinterTest, FullDeviceIsOutOfPaper) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  OpenPrinterStream("/dev/full");
  // Opening /dev/full succeeds and the write fails with ENOSPC, which maps to 9.
  EXPECT_EQ(ExitCodeOf([] { PrintLine("secret", Place); }), 159);
  ExpectReport(159);
}

TEST_F(PrinterTest, HungUpTerminalIsWriteFault) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminals";
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  std::string slave = ::ptsname(master);
  // Opened while the master is still there, so that the hang-up meets the write, which fails with
  // EIO, 10 in the table.
  OpenPrinterStream(slave.c_str());
  ::close(master);
  EXPECT_EQ(ExitCodeOf([] { PrintLine("secret", Place); }), 160);
  ExpectReport(160);
}

TEST_F(PrinterTest, APrinterOnATerminalLineGetsEveryByteUnchanged) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminals";
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  OpenPrinterStream(::ptsname(master));
  // With output processing on, the line's lone LF would arrive as CR LF.
  PrintLine("a\nb", Place);
  char got[16];
  // With output processing on, 7 bytes would arrive instead of 5; the buffer has room for both, so
  // the difference would show.
  const ssize_t n = ::read(master, got, sizeof got);
  ::close(master);
  EXPECT_EQ(std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0), "a\nb\r\n");
}

TEST_F(PrinterTest, ReadOnlyFileIsGeneralFailure) {
  if (::geteuid() == 0) GTEST_SKIP() << "root opens a read-only file for writing";
  WriteFile("LPT1", "kept");
  ASSERT_EQ(::chmod("LPT1", 0444), 0);
  OpenPrinterStream("LPT1");
  EXPECT_EQ(ExitCodeOf([] { PrintLine("secret", Place); }), 162);
  EXPECT_EQ(ReadBack("LPT1"), "kept");
}

TEST_F(PrinterTest, DirectoryIsGeneralFailure) {
  ASSERT_EQ(::mkdir("LPT1", 0700), 0);
  OpenPrinterStream("LPT1");
  EXPECT_EQ(ExitCodeOf([] { PrintLine("secret", Place); }), 162);
}

struct ErrorCase {
  int err;
  int code;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ErrorCase.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << "errno " << c.err << " -> " << c.code; }

class PrinterErrorCodeTable : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(PrinterErrorCodeTable, MapsErrno) {
  EXPECT_EQ(platform::PrinterErrorCode(GetParam().err), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Printer, PrinterErrorCodeTable,
                         ::testing::Values(ErrorCase{ENOENT, 2}, ErrorCase{ENXIO, 2},
                                           ErrorCase{ENODEV, 2}, ErrorCase{EBUSY, 2},
                                           ErrorCase{EAGAIN, 2}, ErrorCase{ENOSPC, 9},
                                           ErrorCase{EIO, 10}, ErrorCase{EPIPE, 12},
                                           ErrorCase{EACCES, 12}, ErrorCase{EISDIR, 12},
                                           ErrorCase{EBADF, 12}, ErrorCase{EINVAL, 12}));

}  // namespace
}  // namespace kova
