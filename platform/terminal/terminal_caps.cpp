#include "platform/terminal/terminal_caps.h"

#include <term.h>
// term.h makes `lines` a macro for that capability's field; TermCaps has a member so named.
#undef lines

#include <algorithm>
#include <cstdlib>

namespace kova::platform::terminal {

namespace {
// tputs hands its output to a plain function, one byte at a time.
std::string* appendTarget = nullptr;
int AppendByte(int c) {
  appendTarget->push_back(static_cast<char>(c));
  return c;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}
bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The loaded description's capabilities by their terminfo names: ReadTermCaps is the one
// caller, so a name is written once. Absent, cancelled or no capability of the kind: null,
// -1, false.
const char* String(const char* name) {
  const char* s = tigetstr(name);
  return s == nullptr || s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

int Number(const char* name) {
  int n = tigetnum(name);
  return n < 0 ? -1 : n;
}

bool Flag(const char* name) { return tigetflag(name) > 0; }

// Emulators that speak xterm's language under their own names, whose entries a remote
// machine often lacks: the name alone or with a variant after a hyphen.
constexpr std::string_view XtermLikeEmulators[] = {"kitty",   "foot",      "wezterm",
                                                   "ghostty", "alacritty", "st"};

bool IsXtermLike(std::string_view term) {
  if (StartsWith(term, "xterm-") || EndsWith(term, "-256color") || EndsWith(term, "-direct"))
    return true;
  return std::any_of(
      std::begin(XtermLikeEmulators), std::end(XtermLikeEmulators), [&](std::string_view name) {
        return term == name || (StartsWith(term, name) && term.substr(name.size(), 1) == "-");
      });
}

// Loads the entry `name`; true when the database has it and it can address the cursor.
bool Load(const char* name, int fd, bool& found) {
  // A description loaded before is freed once the new one is in place (tests load several).
  TERMINAL* const before = cur_term;
  int status = 0;
  const bool loaded = setupterm(name, fd, &status) == 0 && status == 1;  // 0 is OK
  if (before != nullptr && cur_term != before) del_curterm(before);
  if (!loaded) return false;
  found = true;
  return ReadTermCaps().cup != nullptr;
}
}  // namespace

std::vector<std::string> TermCandidates(std::string_view term) {
  std::vector<std::string> names;
  if (term.empty()) return names;
  auto add = [&](std::string_view name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
  };
  add(term);
  // Multiplexers first: their names may also end in -256color.
  if (term == "screen" || StartsWith(term, "screen.") || StartsWith(term, "screen-")) {
    add("screen-256color");
    add("screen");
  } else if (term == "tmux" || StartsWith(term, "tmux-") || StartsWith(term, "tmux.")) {
    add("tmux-256color");
    add("tmux");
    add("screen-256color");
    add("screen");
  } else if (IsXtermLike(term)) {
    add("xterm-256color");
    add("xterm");
  }
  return names;
}

SetUpResult SetUpTerminal(int fd) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return SetUpResult::NoTerm;
  bool found = false;
  for (const std::string& name : TermCandidates(term)) {
    if (Load(name.c_str(), fd, found)) return SetUpResult::Loaded;
  }
  return found ? SetUpResult::NoCursorAddressing : SetUpResult::Unknown;
}

bool SetUp(int fd) { return SetUpTerminal(fd) == SetUpResult::Loaded; }

std::string RefusalText(SetUpResult result, std::string_view term) {
  const std::string named = "TERM=" + std::string(term);
  switch (result) {
    case SetUpResult::Loaded: return std::string();
    case SetUpResult::NoTerm:
      return "kova: TERM is not set: it must name the terminal type (try "
             "TERM=xterm-256color).\n";
    case SetUpResult::Unknown:
      return "kova: unknown terminal type " + named +
             ": this system has no description of it (try TERM=xterm-256color).\n";
    case SetUpResult::NoCursorAddressing:
      return "kova: the terminal type " + named +
             " cannot place the cursor, which a full-screen program needs (try "
             "TERM=xterm-256color).\n";
  }
  return std::string();
}

TermCaps ReadTermCaps() {
  TermCaps c;
  c.cup = String("cup");
  c.hpa = String("hpa");
  c.vpa = String("vpa");
  c.cr = String("cr");
  c.cud1 = String("cud1");
  c.cuu1 = String("cuu1");
  c.sc = String("sc");
  c.rc = String("rc");
  c.u7 = String("u7");
  c.csr = String("csr");
  c.ind = String("ind");
  c.indn = String("indn");
  c.ri = String("ri");
  c.rin = String("rin");
  c.clear = String("clear");
  c.ed = String("ed");
  c.el = String("el");
  c.ech = String("ech");
  c.sgr0 = String("sgr0");
  c.bold = String("bold");
  c.blink = String("blink");
  c.rev = String("rev");
  c.dim = String("dim");
  c.smul = String("smul");
  c.setaf = String("setaf");
  c.setab = String("setab");
  c.acsc = String("acsc");
  c.smacs = String("smacs");
  c.rmacs = String("rmacs");
  c.enacs = String("enacs");
  c.civis = String("civis");
  c.cnorm = String("cnorm");
  c.cvvis = String("cvvis");
  c.smcup = String("smcup");
  c.rmcup = String("rmcup");
  c.smkx = String("smkx");
  c.rmkx = String("rmkx");
  c.kmous = String("kmous");
  c.bel = String("bel");
  for (std::size_t i = 0; i < c.keys.size(); ++i)
    c.keys[i] = {KeyCapNames[i], String(KeyCapNames[i])};
  c.colors = Number("colors");
  c.lines = Number("lines");
  c.cols = Number("cols");
  c.am = Flag("am");
  c.xenl = Flag("xenl");
  c.bce = Flag("bce");
  return c;
}

const char* Param(const char* cap, int p1) { return cap ? tiparm(cap, p1) : nullptr; }

const char* Param(const char* cap, int p1, int p2) { return cap ? tiparm(cap, p1, p2) : nullptr; }

void Append(std::string& out, const char* seq) {
  if (seq == nullptr) return;
  appendTarget = &out;
  tputs(seq, 1, AppendByte);
  appendTarget = nullptr;
}

}  // namespace kova::platform::terminal
