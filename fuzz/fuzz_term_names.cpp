// Arbitrary bytes as TERM: the names tried for it start with itself and add, without
// repeats, only the stand-in entries of its family; loading it from this system's database
// either gives a description that can place the cursor or a refusal that names the TERM it
// was asked for; loading it again gives the same.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/terminal/terminal_caps.h"

using kova::fuzz::Require;
namespace term = kova::platform::terminal;

namespace {

// Names past this length are not in any database; the cut keeps the runs quick.
constexpr std::size_t NameBound = 256;
int deviceFd = -1;

struct Family {
  bool (*holds)(std::string_view);
  std::vector<std::string_view> standIns;
};

KOVA_FUZZ_CHECKER bool IsScreen(std::string_view t) {
  return t == "screen" || t.starts_with("screen.") || t.starts_with("screen-");
}
KOVA_FUZZ_CHECKER bool IsTmux(std::string_view t) {
  return t == "tmux" || t.starts_with("tmux.") || t.starts_with("tmux-");
}
KOVA_FUZZ_CHECKER bool IsXtermLike(std::string_view t) {
  if (t.starts_with("xterm-") || t.ends_with("-256color") || t.ends_with("-direct")) return true;
  for (std::string_view name : {"kitty", "foot", "wezterm", "ghostty", "alacritty", "st"})
    if (t == name || (t.starts_with(name) && t.substr(name.size(), 1) == "-")) return true;
  return false;
}

// The stand-ins a TERM of each family may fall back to, multiplexers first.
KOVA_FUZZ_CHECKER std::vector<std::string_view> StandIns(std::string_view t) {
  if (IsScreen(t)) return {"screen-256color", "screen"};
  if (IsTmux(t)) return {"tmux-256color", "tmux", "screen-256color", "screen"};
  if (IsXtermLike(t)) return {"xterm-256color", "xterm"};
  return {};
}

KOVA_FUZZ_CHECKER void CheckCandidates(const std::string& t) {
  const std::vector<std::string> names = term::TermCandidates(t);
  if (t.empty()) {
    Require(names.empty(), "an empty TERM has names to try");
    return;
  }
  Require(!names.empty() && names.front() == t, "the TERM itself is not tried first");
  std::vector<std::string_view> want{t};
  for (std::string_view standIn : StandIns(t))
    if (std::find(want.begin(), want.end(), standIn) == want.end()) want.push_back(standIn);
  Require(names.size() == want.size() && std::equal(names.begin(), names.end(), want.begin()),
          "the names tried are not the TERM and its family's stand-ins, once each, in order");
}

KOVA_FUZZ_CHECKER void CheckRefusal(term::SetUpResult result, const std::string& t) {
  const std::string text = term::RefusalText(result, t);
  if (result == term::SetUpResult::Loaded) {
    Require(text.empty(), "a loaded terminal has a refusal");
    return;
  }
  Require(text.starts_with("kova: ") && text.ends_with(").\n"),
          "a refusal is not one line of kova's ending with its hint");
  if (result != term::SetUpResult::NoTerm)
    Require(text.find("TERM=" + t + " ") != std::string::npos ||
                text.find("TERM=" + t + ":") != std::string::npos,
            "a refusal does not name the TERM it was asked for");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A device that is no terminal: the size comes from the description, nothing is drawn.
  deviceFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  Require(deviceFd >= 0, "open /dev/null");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = kova::fuzz::AsText(data, size).substr(0, NameBound);
  const std::string t(input.substr(0, input.find('\0')));
  CheckCandidates(t);

  Require(::setenv("TERM", t.c_str(), 1) == 0, "setenv");
  const term::SetUpResult result = term::SetUpTerminal(deviceFd);
  Require((result == term::SetUpResult::NoTerm) == t.empty(),
          "an empty TERM and only that is refused as not set");
  if (result == term::SetUpResult::Loaded)
    Require(term::ReadTermCaps().cup != nullptr, "a loaded description cannot place the cursor");
  Require(term::SetUpTerminal(deviceFd) == result,
          "loading the same TERM again gave another result");
  CheckRefusal(result, t);
  return 0;
}
