/*
 * Decides once per capability whether its filled-in text can be built by hand, then fills it in or
 * measures it. Reset compares hand-built text with the interpreter's and leaves the outcome in
 * final_ and offset_. Append and Length both branch on those, so their results agree in size.
 */
#include "platform/terminal/param_cap.h"

#include <charconv>
#include <string_view>

#include "platform/terminal/terminal_caps.h"

namespace kova::platform::terminal {

namespace {

// A 32-bit int takes at most 11 characters, sign included, so the buffer always suffices.
void AppendNumber(std::string& out, int n) {
  char digits[12];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, end);
}

std::size_t NumberLength(int n) {
  std::size_t length = n < 0 ? 2 : 1;
  for (n = n < 0 ? -n : n; n >= 10; n /= 10) ++length;
  return length;
}

// The capability as the interpreter fills it in.
std::string Filled(const char* cap, int params, int p1, int p2) {
  std::string s;
  terminal::Append(s, params == 1 ? Param(cap, p1) : Param(cap, p1, p2));
  return s;
}

}  // namespace

void ParamCap::Reset(const char* cap, int params) {
  cap_ = cap;
  params_ = params == 1 ? 1 : 2;
  final_ = 0;
  offset_ = 0;
  // Padding depends on the line's speed: left to the interpreter.
  if (cap == nullptr || std::string_view(cap).find("$<") != std::string_view::npos) return;
  // Two probes, so that a form that only happens to match one value is not taken.
  const std::string probe = Filled(cap, params_, 3, 7);
  // The shortest plain form is four bytes: ESC, [, one digit and the final byte.
  if (probe.size() < 4 || !probe.starts_with("\x1b[")) return;
  const char final = probe.back();
  if (final < 0x40 || final > 0x7E) return;
  for (const int offset : {0, 1}) {
    // Append reads these members, so each guess is set before it is tried. For "ESC [ 4 ; 8 H",
    // offset 0 gives 3;7 and fails; offset 1 matches.
    offset_ = offset;
    final_ = final;
    std::string plain;
    Append(plain, 3, 7);
    if (plain != probe) continue;
    plain.clear();
    Append(plain, 123, 456);
    if (plain == Filled(cap, params_, 123, 456)) return;
  }
  // Neither offset held, so the last guess must be cleared or Append would use it.
  final_ = 0;
  offset_ = 0;
}

void ParamCap::Append(std::string& out, int p1, int p2) const {
  if (cap_ == nullptr) return;
  if (final_ == 0) {
    terminal::Append(out, params_ == 1 ? Param(cap_, p1) : Param(cap_, p1, p2));
    return;
  }
  out += "\x1b[";
  AppendNumber(out, p1 + offset_);
  if (params_ == 2) {
    out += ';';
    AppendNumber(out, p2 + offset_);
  }
  out += final_;
}

std::size_t ParamCap::Length(int p1, int p2) const {
  if (cap_ == nullptr) return 0;
  if (final_ == 0) return Filled(cap_, params_, p1, p2).size();
  // With 9 and 10 at offset 1: 3 + 2 + 1 + 2 = 8 bytes.
  return 3 + NumberLength(p1 + offset_) + (params_ == 2 ? 1 + NumberLength(p2 + offset_) : 0);
}

}  // namespace kova::platform::terminal
