#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <vector>

#include "platform/headless_presenter.h"
#include "platform/platform.h"
#include "platform/process_end.h"

namespace kova::fuzz {

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

int MemoryFile(const char* name) {
  const int fd = ::memfd_create(name, MFD_CLOEXEC);
  Require(fd >= 0, "memfd_create");
  return fd;
}

void Rewind(int fd) {
  Require(::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0, "rewind a memory file");
}

std::string Contents(int fd) {
  const off_t size = ::lseek(fd, 0, SEEK_END);
  Require(size >= 0, "lseek");
  std::string bytes(static_cast<std::size_t>(size), '\0');
  Require(::pread(fd, bytes.data(), bytes.size(), 0) == size, "pread");
  return bytes;
}

namespace {
void ThrowOnEnd(int code) { throw ProcessEnded{code}; }

struct sigaction platformBreak;
}  // namespace

void RestartPlatform(platform::Presenter& presenter) {
  // The platform's own handlers would end the process on a crash or an abort before
  // libFuzzer saw it (libFuzzer leaves a handler it finds in place), so the sanitizers'
  // and the defaults come back once the platform is up.
  // Every signal: the platform takes over each one whose default ends the process, and
  // libFuzzer wants its own for timeouts (SIGALRM) and requests (SIGUSR1, SIGUSR2).
  static struct sigaction saved[NSIG];
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, nullptr, &saved[sig]);

  platform::StartPlatform(presenter);
  platform::SetProcessEndHook(ThrowOnEnd);
  sigaction(SIGINT, nullptr, &platformBreak);

  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &saved[sig], nullptr);
}

void StartHeadlessPlatform() {
  static platform::HeadlessPresenter presenter;
  RestartPlatform(presenter);
}

void RaiseBreak() {
  struct sigaction fuzzers;
  Require(sigaction(SIGINT, &platformBreak, &fuzzers) == 0, "install the Ctrl-Break handler");
  Require(::raise(SIGINT) == 0, "raise SIGINT");
  Require(sigaction(SIGINT, &fuzzers, nullptr) == 0, "put the fuzzer's SIGINT handler back");
}

void DefaultFlags(int* argc, char*** argv, std::initializer_list<const char*> flags) {
  // The fuzzer keeps pointers into the list for the whole run.
  static std::vector<char*> args;
  args.assign(*argv, *argv + 1);
  for (const char* flag : flags) args.push_back(const_cast<char*>(flag));
  args.insert(args.end(), *argv + 1, *argv + *argc);
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size() - 1);
  *argv = args.data();
}

namespace {
std::string issueDir;
int issueDirFd = -1;
int startDirFd = -1;

void RemoveIssueDir() {
  std::error_code ignored;
  std::filesystem::remove_all(issueDir, ignored);
}
}  // namespace

void MakeIssueDir(const char* name) {
  std::string dirTemplate = std::string("/tmp/kova-fuzz-") + name + "-XXXXXX";
  Require(::mkdtemp(dirTemplate.data()) != nullptr, "mkdtemp");
  issueDir = dirTemplate;
  issueDirFd = ::open(issueDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  startDirFd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Require(issueDirFd >= 0 && startDirFd >= 0, "open the directories");
  std::atexit(RemoveIssueDir);
}

const std::string& IssueDirPath() { return issueDir; }

InIssueDir::InIssueDir() { Require(::fchdir(issueDirFd) == 0, "fchdir to the issue directory"); }
InIssueDir::~InIssueDir() { Require(::fchdir(startDirFd) == 0, "fchdir back"); }

void WriteFile(const char* name, std::string_view bytes) {
  // A new file each time, not the old one truncated: ext4 writes a file truncated to
  // nothing back to disk when it is closed, and that flush was most of an input's time.
  Require(::unlink(name) == 0 || errno == ENOENT, "cannot remove a file of the issue directory");
  int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
  Require(fd >= 0, "cannot create a file in the issue directory");
  Require(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
          "short write");
  Require(::close(fd) == 0, "close");
}

}  // namespace kova::fuzz
