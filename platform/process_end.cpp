#include "platform/process_end.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/platform.h"

namespace kova::platform {

namespace {

// What the signal handlers read and write. The process ends by a signal as well as by
// EndProcess, and a handler has no argument to reach state by, so these stay at namespace
// scope, each of a type a handler may touch: volatile sig_atomic_t flags, lock-free
// atomics, a fixed buffer. ResetConsole (from StartPlatform) clears the held text and the
// two flags; the children's hook stays as OpenPrinterStream set it.
//
// Console text waits here while the device shows the program's screen. A fixed buffer,
// so a signal handler can send it without allocating.
constexpr std::size_t HeldCapacity = 16 * 1024;
char held[HeldCapacity];
std::atomic<std::size_t> heldLength{0};
// A Ctrl-Break not yet served; the end under way, so that it puts the device back once.
volatile std::sig_atomic_t breakPending = 0;
volatile std::sig_atomic_t ending = 0;
// Ends what the process started (a printer command), the first thing on every way out.
std::atomic<EndChildrenHook> endChildren{nullptr};
static_assert(std::atomic<std::size_t>::is_always_lock_free);
static_assert(std::atomic<EndChildrenHook>::is_always_lock_free);

// The tests' and fuzz targets' way out of EndProcess, which is reached from every depth
// (a full heap, a printer's failure) with no argument to carry it. The harness sets it
// before the code under test runs; no signal handler reads it.
ProcessEndHook endHook = nullptr;

void EndChildren() {
  if (EndChildrenHook hook = endChildren.load()) hook();
}

void Hold(std::string_view text) {
  std::size_t at = heldLength.load();
  std::size_t n = std::min(text.size(), HeldCapacity - at);
  std::memcpy(held + at, text.data(), n);
  heldLength.store(at + n);
}

void SendHeldText() {
  std::size_t length = heldLength.exchange(0);
  WriteFull(STDERR_FILENO, held, length);
}

void OnBreak(int) { breakPending = 1; }

// SIGTERM, SIGHUP, SIGQUIT: the terminal back, the held text out, exit 128 + signal.
void OnTerminate(int sig) {
  EndChildren();
  if (!ending) {
    ending = 1;
    if (PlatformStarted()) CurrentPresenter().EmergencyRestore();
    SendHeldText();
  }
  ::_exit(128 + sig);
}

// A crash, or any other signal whose default ends the process: the terminal back, then
// death by the same signal, so the parent sees what ended it.
void OnFatal(int sig) {
  EndChildren();
  if (!ending) {
    ending = 1;
    if (PlatformStarted()) CurrentPresenter().EmergencyRestore();
    SendHeldText();
  }
  std::signal(sig, SIG_DFL);
  ::raise(sig);
}

void Install(int sig, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  // The ending handlers hold off every other signal, so a second one cannot cut a
  // restore short and end the process with the terminal half put back.
  if (handler == OnBreak) {
    sigemptyset(&action.sa_mask);
  } else {
    sigfillset(&action.sa_mask);
  }
  // No SA_RESTART: a Ctrl-Break must cut the device's wait short.
  action.sa_flags = 0;
  ::sigaction(sig, &action, nullptr);
}

// Only a signal still at its default: one the parent set to be ignored must not start
// ending the process, and one something else handles (a profiler's timer) stays its.
void InstallIfDefault(int sig, void (*handler)(int)) {
  struct sigaction current;
  if (::sigaction(sig, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL) {
    Install(sig, handler);
  }
}

// The other signals whose default action ends the process, some with a core dump.
// SIGKILL cannot be caught; those whose default is to ignore are left alone, and the stops
// are the terminal presenter's, which hands the terminal back and takes it again.
constexpr int OtherFatalSignals[] = {
    SIGPIPE,   SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGSYS, SIGTRAP,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

}  // namespace

void SetProcessEndHook(ProcessEndHook hook) { endHook = hook; }

void SetEndChildrenHook(EndChildrenHook hook) { endChildren.store(hook); }

void EndProcess(int code) {
  EndChildren();
  if (endHook != nullptr) endHook(code);
  ending = 1;
  if (PlatformStarted()) CurrentPresenter().Shutdown();
  std::fflush(stdout);
  SendHeldText();
  std::exit(code);
}

void RunTimeError(int code, std::string_view place) {
  char report[300];
  int length =
      std::snprintf(report, sizeof report, "Runtime error %03d at %.*s.\n", code,
                    static_cast<int>(place.size() > 200 ? 200 : place.size()), place.data());
  if (length > 0) Hold(std::string_view(report, static_cast<std::size_t>(length)));
  EndProcess(code);
}

void WriteConsole(std::string_view text) {
  ServeBreak();
  Hold(text);
  // Without a device that holds the screen the text goes out at once.
  if (!PlatformStarted()) SendHeldText();
}

std::string_view HeldConsoleText() { return {held, heldLength.load()}; }

bool BreakPending() { return breakPending != 0; }

void ServeBreak() {
  if (!breakPending) return;
  breakPending = 0;
  ResetKeyboard();
  WriteConsole("^C\n");
  EndProcess(255);
}

void InstallProcessEndHandlers() {
  Install(SIGINT, OnBreak);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) Install(sig, OnTerminate);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) Install(sig, OnFatal);
  for (int sig : OtherFatalSignals) InstallIfDefault(sig, OnFatal);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) InstallIfDefault(sig, OnFatal);
}

void ResetConsole() {
  heldLength.store(0);
  breakPending = 0;
  ending = 0;
}

}  // namespace kova::platform
