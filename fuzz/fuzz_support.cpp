#include "fuzz_support.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "platform/headless_presenter.h"
#include "platform/platform.h"
#include "platform/process_end.h"

namespace kova::fuzz {

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

namespace {
void ThrowOnEnd(int code) { throw ProcessEnded{code}; }
}  // namespace

void StartHeadlessPlatform() {
  // The platform's own handlers would end the process on a crash or an abort before
  // libFuzzer saw it (libFuzzer leaves a handler it finds in place), so the sanitizers'
  // and the defaults come back once the platform is up.
  constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
  struct sigaction saved[std::size(Signals)];
  for (std::size_t i = 0; i < std::size(Signals); ++i) sigaction(Signals[i], nullptr, &saved[i]);

  static platform::HeadlessPresenter presenter;
  platform::StartPlatform(presenter);
  platform::SetProcessEndHook(ThrowOnEnd);

  for (std::size_t i = 0; i < std::size(Signals); ++i) sigaction(Signals[i], &saved[i], nullptr);
}

}  // namespace kova::fuzz
