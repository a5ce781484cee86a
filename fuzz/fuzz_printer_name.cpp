// Arbitrary bytes as the printer's name, from the build (the default device) or from the
// user (--printer, KOVA_PRINTER), opened and printed to in a small directory of files, a
// FIFO and links: a line lands, whole and once, in exactly the file the name means (for the
// build's name, only one reached through no link at all), or the print ends with the
// printer's run-time error and no file changes; no descriptor is left behind.
//
// The input: a byte whose lowest bit says the user named the printer, then the name, up to
// a NUL. An absolute name, or one with a ".." component, could reach any file of the
// machine the target runs on, so it is not printed to; a "|COMMAND" is only opened, as
// running what the fuzzer writes is out of the question.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/printer.h"
#include "platform/process_end.h"

using kova::fuzz::Require;
namespace pf = kova::platform;

namespace {

constexpr std::size_t NameBound = 512;
constexpr std::string_view Line = "a line for the printer";
// Run-time errors 150 + the printer's code: 2 not ready, 12 general failure.
constexpr int NotReady = 152, GeneralFailure = 162;

// The regular files a print may reach, by their path from the private directory.
constexpr const char* Sinks[] = {"issue/LPT1", "issue/SUB/LPT2", "outside/SINK"};
int issueFd = -1;

void Link(const char* target, const char* name) {
  Require(::symlink(target, name) == 0, "cannot make a link in the issue directory");
}

void MakeIssue() {
  kova::fuzz::MakeIssueDir("printer");
  kova::fuzz::InIssueDir here;
  Require(::mkdir("issue", 0755) == 0 && ::mkdir("issue/SUB", 0755) == 0 &&
              ::mkdir("outside", 0755) == 0,
          "mkdir");
  for (const char* sink : Sinks) kova::fuzz::WriteFile(sink, "");
  Require(::mkfifo("issue/FIFO", 0644) == 0, "mkfifo");
  Link("../outside/SINK", "issue/OUT.LNK");
  Link("LPT1", "issue/IN.LNK");
  Link("SUB", "issue/DIR.LNK");
  Link("../outside", "issue/OUTDIR.LNK");
  Link("NOWHERE", "issue/DANGLING.LNK");
  Link("LOOP.LNK", "issue/LOOP.LNK");
  Link("FIFO", "issue/FIFO.LNK");
  issueFd = ::open("issue", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Require(issueFd >= 0, "open issue/");
}

std::string FileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

KOVA_FUZZ_CHECKER std::vector<std::string_view> Components(std::string_view name) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0; at <= name.size();) {
    const std::size_t slash = std::min(name.find('/', at), name.size());
    parts.push_back(name.substr(at, slash - at));
    at = slash + 1;
  }
  return parts;
}

KOVA_FUZZ_CHECKER bool Printable(std::string_view name) {
  if (name.starts_with('/')) return false;
  for (std::string_view part : Components(name))
    if (part == "..") return false;
  return true;
}

// What the name means, seen from the private directory: the sink it reaches (an index
// into Sinks), or -1 when it reaches none; and whether a link stood on the way.
struct Meaning {
  int sink = -1;
  bool throughLink = false;
};

KOVA_FUZZ_CHECKER int SinkOf(const struct stat& st) {
  for (std::size_t i = 0; i < std::size(Sinks); ++i) {
    struct stat sink;
    if (::stat(Sinks[i], &sink) == 0 && sink.st_dev == st.st_dev && sink.st_ino == st.st_ino)
      return static_cast<int>(i);
  }
  return -1;
}

KOVA_FUZZ_CHECKER Meaning MeaningOf(std::string_view name) {
  Meaning meaning;
  // Each step of the way, not followed if it is a link.
  std::string path = "issue";
  for (std::string_view part : Components(name)) {
    if (part.empty() || part == ".") continue;
    path += "/";
    path += part;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) meaning.throughLink = true;
  }
  struct stat st;
  const std::string whole = "issue/" + std::string(name);
  if (::stat(whole.c_str(), &st) == 0 && S_ISREG(st.st_mode)) meaning.sink = SinkOf(st);
  return meaning;
}

// Prints one line and ends the job; the run-time error it ended with, or 0.
int PrintOnce(const std::string& name, pf::PrinterNamedBy namedBy) {
  // The build's relative name is taken from the current directory, the user's from the
  // start directory: both are the issue.
  Require(::fchdir(issueFd) == 0, "enter issue/");
  int code = 0;
  try {
    pf::OpenPrinterStream(name.c_str(), namedBy);
    pf::PrintLine(Line, "PrintArticle");
    pf::EndPrintJob("PrintArticle");
  } catch (const kova::fuzz::ProcessEnded& end) {
    code = end.code;
  }
  pf::ClosePrinterStream();
  Require(::chdir("..") == 0, "leave issue/");
  return code;
}

int LowestFreeDescriptor() {
  const int fd = ::dup(0);
  ::close(fd);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kova::fuzz::StartHeadlessPlatform();
  MakeIssue();
  pf::SetPrinterStartDirectory(issueFd);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = kova::fuzz::AsText(data, size);
  if (input.empty()) return 0;
  const auto namedBy =
      (input.front() & 1) != 0 ? pf::PrinterNamedBy::User : pf::PrinterNamedBy::Build;
  const std::string_view rest = input.substr(1, NameBound);
  const std::string name(rest.substr(0, rest.find('\0')));
  kova::fuzz::InIssueDir here;
  pf::ResetConsole();
  const int freeFd = LowestFreeDescriptor();

  if (name.starts_with('|')) {
    pf::OpenPrinterStream(name.c_str(), namedBy);
    Require(LowestFreeDescriptor() == freeFd, "naming a command opened a descriptor");
    pf::ClosePrinterStream();
    return 0;
  }
  if (!Printable(name)) return 0;

  for (const char* sink : Sinks) Require(::truncate(sink, 0) == 0, "truncate a sink");
  const Meaning meaning = MeaningOf(name);
  const bool fromBuild = namedBy == pf::PrinterNamedBy::Build;
  const int expected = fromBuild && meaning.throughLink ? -1 : meaning.sink;
  const int code = PrintOnce(name, namedBy);

  Require(LowestFreeDescriptor() == freeFd, "a print left a descriptor open");
  for (std::size_t i = 0; i < std::size(Sinks); ++i) {
    const std::string bytes = FileBytes(Sinks[i]);
    if (static_cast<int>(i) == expected) {
      Require(code == 0, "a print to a file the name means failed");
      Require(bytes == std::string(Line) + "\r\n", "the file does not hold the line once, whole");
    } else {
      Require(bytes.empty(), "a print reached a file the name does not mean");
    }
  }
  if (expected < 0) {
    Require(code == NotReady || code == GeneralFailure,
            "a name that means no file did not end the print with the printer's error");
    // A name that ends as a directory's ("/", "/.") makes the kernel look through a link
    // at its end, and what it finds there is no directory: that failure may come first.
    const std::string_view final = Components(name).back();
    if (fromBuild && meaning.throughLink && !final.empty() && final != ".")
      Require(code == NotReady, "the build's name through a link is not \"not ready\"");
  }
  return 0;
}
