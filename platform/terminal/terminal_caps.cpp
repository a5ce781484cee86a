#include "platform/terminal/terminal_caps.h"

#include <term.h>

namespace kova::platform::terminal {

namespace {
// tputs hands its output to a plain function, one byte at a time.
std::string* appendTarget = nullptr;
int AppendByte(int c) {
  appendTarget->push_back(static_cast<char>(c));
  return c;
}
}  // namespace

bool SetUp(int fd) {
  // A description loaded before is freed once the new one is in place (tests load several).
  TERMINAL* const before = cur_term;
  int status = 0;
  const bool loaded = setupterm(nullptr, fd, &status) == 0 && status == 1;  // 0 is OK
  if (before != nullptr && cur_term != before) del_curterm(before);
  return loaded;
}

const char* Cap(const char* name) {
  const char* s = tigetstr(name);
  return s == nullptr || s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

int Number(const char* name) {
  int n = tigetnum(name);
  return n < 0 ? -1 : n;
}

bool Flag(const char* name) { return tigetflag(name) > 0; }

const char* Param(const char* cap, int p1) { return cap ? tiparm(cap, p1) : nullptr; }

const char* Param(const char* cap, int p1, int p2) { return cap ? tiparm(cap, p1, p2) : nullptr; }

void Append(std::string& out, const char* seq) {
  if (seq == nullptr) return;
  appendTarget = &out;
  tputs(seq, 1, AppendByte);
  appendTarget = nullptr;
}

}  // namespace kova::platform::terminal
