// Arbitrary bytes as terminal input, decoded by a decoder that knows only its own key
// sequences and by one with a terminal description (among them keys that start like
// sequences, keys that are the start of others, and a control byte as a key). The results
// must be well-formed and must not depend on how the bytes are split among reads; the
// delay must empty what is held; and plain ASCII and valid UTF-8 must come out as a model
// of their own says. A control string made of the input gives nothing, before the input or
// between two of its items, and cut short it leaves the bytes after the delay to be keys;
// an Alt key (ESC and a printable character) before the input gives nothing either.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/terminal/key_decoder.h"
#include "platform/video.h"

using kova::fuzz::Require;
using kova::platform::CellOffset;
using kova::platform::InputEvent;
using kova::platform::terminal::DecodedInput;
using kova::platform::terminal::EscapeDelayMs;
using kova::platform::terminal::KeyCap;
using kova::platform::terminal::KeyDecoder;
namespace scan = kova::platform::scan;

namespace {

const std::vector<KeyCap> NoCaps;
// clang-format off
const std::vector<KeyCap> Description = {
    {"kbs", "\x08"},      {"kent", "\x1bOM"},    {"kcuu1", "\x1bOA"},  {"khome", "\x1bOH"},
    {"kend", "\x1b[1~"},  {"kcub1", "\x1b[["},   {"kf1", "\x1b[[A"},   {"kf2", "\x1b[[B"},
    {"ka1", "\x1bOw"},    {"kLFT5", "\x1bOd"},   {"kHOM5", "\x1b[7^"}, {"kdch1", "\x1b[3~"},
};
// clang-format on

// Building the key table takes longer than decoding most inputs, and it depends on the
// caps alone: every decoder starts as a copy of one of these, built once, unfed.
KeyDecoder Fresh(const std::vector<KeyCap>& caps) {
  static const KeyDecoder plain(NoCaps), described(Description);
  Require(&caps == &NoCaps || &caps == &Description, "a decoder for caps built nowhere");
  return &caps == &NoCaps ? plain : described;
}

bool Same(const DecodedInput& a, const DecodedInput& b) {
  return a.kind == b.kind && a.row == b.row && a.col == b.col && a.flags == b.flags &&
         a.input.kind == b.input.kind && a.input.ch == b.input.ch && a.input.scan == b.input.scan &&
         a.input.button == b.input.button && a.input.pressed == b.input.pressed &&
         a.input.col == b.input.col && a.input.row == b.input.row;
}

bool Same(const std::vector<DecodedInput>& a, const std::vector<DecodedInput>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!Same(a[i], b[i])) return false;
  return true;
}

void Take(KeyDecoder& decoder, std::int64_t nowMs, std::vector<DecodedInput>& out) {
  DecodedInput d;
  while (decoder.Next(d, nowMs)) out.push_back(d);
}

struct Results {
  std::vector<DecodedInput> atOnce, all;
};

// The pieces fed at time 0; what comes at once, and all there is once the delay is over.
Results Decode(const std::vector<KeyCap>& caps, const std::vector<std::string_view>& pieces) {
  KeyDecoder decoder = Fresh(caps);
  for (std::string_view piece : pieces) decoder.Feed(piece, 0);
  Results r;
  // No more results than bytes: the vectors never grow by steps.
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  r.atOnce.reserve(size);
  r.all.reserve(size);
  Take(decoder, 0, r.atOnce);
  r.all = r.atOnce;
  const auto deadline = decoder.Deadline();
  Require(deadline.has_value() == decoder.Pending(), "a deadline without bytes held, or none");
  if (deadline) {
    Require(*deadline == EscapeDelayMs, "the deadline is not the delay after the last byte");
    std::vector<DecodedInput> early;
    Take(decoder, *deadline - 1, early);
    Require(early.empty(), "held bytes resolved before the deadline");
    Take(decoder, *deadline, r.all);
  }
  Require(!decoder.Pending() && !decoder.Deadline(), "bytes still held after the delay");
  return r;
}

bool IsScanCode(std::uint8_t s) {
  if (s >= scan::F1 && s < scan::F1 + 10) return true;
  for (std::uint8_t k :
       {scan::Home, scan::Up, scan::PageUp, scan::Left, scan::Right, scan::End, scan::Down,
        scan::PageDown, scan::Insert, scan::Delete, scan::CtrlLeft, scan::CtrlRight, scan::CtrlEnd,
        scan::CtrlHome, scan::WheelUp, scan::WheelDown}) {
    if (s == k) return true;
  }
  return false;
}

void CheckWellFormed(std::string_view text, const std::vector<DecodedInput>& events) {
  std::size_t escapes = 0, focusOuts = 0;
  for (const DecodedInput& d : events) {
    const InputEvent& e = d.input;
    if (d.kind == DecodedInput::Kind::CursorReport) {
      Require(d.row >= 1 && d.row <= 99999 && d.col >= 1 && d.col <= 99999,
              "cursor report outside 1..99999");
      Require(e.kind == InputEvent::Kind::Key && e.ch == 0 && e.scan == 0,
              "cursor report with an input event");
      continue;
    }
    Require(d.row == 0 && d.col == 0, "input with a cursor report's cell");
    if (d.kind == DecodedInput::Kind::KeyboardFlags) {
      Require(d.flags >= 0 && d.flags <= 99999, "keyboard flags outside 0..99999");
      Require(e.kind == InputEvent::Kind::Key && e.ch == 0 && e.scan == 0,
              "keyboard flags with an input event");
      continue;
    }
    Require(d.flags == 0, "input with keyboard flags");
    if (e.kind == InputEvent::Kind::FocusOut) {
      Require(e.ch == 0 && e.scan == 0 && e.button == 0 && !e.pressed && e.col == 0 && e.row == 0,
              "focus-out with fields");
      ++focusOuts;
      continue;
    }
    if (e.kind == InputEvent::Kind::Key) {
      Require(e.button == 0 && !e.pressed && e.col == 0 && e.row == 0, "key with mouse fields");
      Require((e.ch != 0 && e.scan == 0) || (e.ch == 0 && IsScanCode(e.scan)),
              "neither a character nor a known scan code");
      if (e.ch == kova::platform::KeyEscape) ++escapes;
      // A control character is typed as itself, or as Ctrl and a character in the keyboard
      // protocol's form; never made from a picture character.
      if (e.ch != 0 && e.ch < 0x20 && e.ch != kova::platform::KeyEscape &&
          e.ch != kova::platform::KeyEnter && e.ch != kova::platform::KeyBackspace) {
        const bool protocolKey = text.find("\x1b[") != std::string_view::npos &&
                                 text.find('u') != std::string_view::npos;
        Require(text.find(static_cast<char>(e.ch)) != std::string_view::npos || protocolKey,
                "a control character that was not typed");
      }
      continue;
    }
    Require(e.ch == 0 && e.scan == 0, "mouse report with key fields");
    Require(e.button >= 1 && e.button <= 3, "button outside 1..3");
    Require(e.col >= 1 && e.row >= 1, "mouse cell not from 1");
    if (e.pressed) Require(CellOffset(e.row, e.col) >= 0, "a press outside the screen");
  }
  // Escape comes only from an ESC with nothing after it, or before a byte no key is
  // typed with (a control byte, or one of UTF-8 that may be broken), or from the keyboard
  // protocol's form of a key (ESC [ ... u).
  std::size_t escBytes = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\x1b') continue;
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    escBytes += next < 0x20 || next >= 0x7F;
    if (next != '[') continue;
    std::size_t end = i + 2;
    while (end < text.size() && text[end] >= 0x20 && text[end] <= 0x3F) ++end;
    escBytes += end < text.size() && text[end] == 'u';
  }
  Require(escapes <= escBytes, "an Escape key from ESC and a printable character");
  std::size_t focusReports = 0;
  for (std::size_t at = text.find("\x1b[O"); at != std::string_view::npos;
       at = text.find("\x1b[O", at + 1)) {
    ++focusReports;
  }
  Require(focusOuts <= focusReports, "a focus-out the terminal did not report");
}

void CheckSplits(const std::vector<KeyCap>& caps, std::string_view text, std::size_t cut) {
  const Results whole = Decode(caps, {text});
  CheckWellFormed(text, whole.all);

  const Results split = Decode(caps, {text.substr(0, cut), text.substr(cut)});
  Require(Same(split.atOnce, whole.atOnce), "two reads give other results at once");
  Require(Same(split.all, whole.all), "two reads give other results");

  std::vector<std::string_view> bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) bytes.push_back(text.substr(i, 1));
  const Results single = Decode(caps, bytes);
  Require(Same(single.all, whole.all), "a byte at a time gives other results");

  // The second read long after the first: the first's held bytes resolve as if the
  // presenter had polled at its deadline.
  KeyDecoder late = Fresh(caps), polled = Fresh(caps);
  std::vector<DecodedInput> lateEvents, polledEvents;
  late.Feed(text.substr(0, cut), 0);
  late.Feed(text.substr(cut), 1000);
  Take(late, 1000 + EscapeDelayMs, lateEvents);
  polled.Feed(text.substr(0, cut), 0);
  Take(polled, EscapeDelayMs, polledEvents);
  polled.Feed(text.substr(cut), 1000);
  Take(polled, 1000 + EscapeDelayMs, polledEvents);
  Require(Same(lateEvents, polledEvents), "a late read differs from polling at the deadline");
  Require(!late.Pending() && !polled.Pending(), "bytes still held after the delay");
}

DecodedInput Character(std::uint8_t ch) {
  DecodedInput d;
  d.input.ch = ch;
  return d;
}

// What one typed ASCII byte (no ESC) gives.
void AsciiModel(unsigned char c, std::vector<DecodedInput>& out) {
  if (c == 0) return;
  if (c == '\r' || c == '\n') {
    out.push_back(Character(kova::platform::KeyEnter));
  } else if (c == 0x7F || c == 0x08) {
    out.push_back(Character(kova::platform::KeyBackspace));
  } else {
    out.push_back(Character(c));
  }
}

void Utf8Encode(char32_t u, std::string& out) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// The input's ASCII bytes but ESC, as typed text: one key each, NUL none.
void CheckAscii(std::string_view text) {
  std::string typed;
  std::vector<DecodedInput> expected;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 || b == 0x1B) continue;
    typed += c;
    AsciiModel(b, expected);
  }
  Require(Same(Decode(NoCaps, {typed}).all, expected), "ASCII text is not typed as it is");
}

// The input taken three bytes at a time as code points, written as valid UTF-8: each is
// its code page 437 byte, or nothing when that is missing or a control byte.
void CheckUtf8(std::string_view text) {
  std::string typed;
  std::vector<DecodedInput> expected;
  for (std::size_t i = 0; i + 3 <= text.size(); i += 3) {
    char32_t u = 0;
    for (std::size_t k = 0; k < 3; ++k) u = (u << 8) | static_cast<unsigned char>(text[i + k]);
    u %= 0x110000;
    if ((u >= 0xD800 && u <= 0xDFFF) || u == 0x1B) continue;
    Utf8Encode(u, typed);
    if (u < 0x80) {
      AsciiModel(static_cast<unsigned char>(u), expected);
      continue;
    }
    const int b = kova::platform::UnicodeToCp437(u);
    if (b >= 0x20 && b != 0x7F) expected.push_back(Character(static_cast<std::uint8_t>(b)));
  }
  Require(Same(Decode(NoCaps, {typed}).all, expected), "valid UTF-8 is not typed as it is");
}

// A control string of the kind `kind` picks, its body the input without the bytes that would
// end it, ended by BEL or ST when `ended`.
std::string ControlString(std::uint8_t kind, std::string_view text, bool ended) {
  static constexpr char Introducers[] = {']', 'P', 'X', '^', '_'};
  const char introducer = Introducers[kind % std::size(Introducers)];
  const bool bel = introducer == ']' && (kind & 0x80) != 0;
  std::string s = {'\x1b', introducer};
  for (char c : text)
    if (c != '\x1b' && !(introducer == ']' && c == '\a')) s += c;
  if (ended) s += bel ? "\a" : "\x1b\\";
  return s;
}

// A complete control string gives nothing and leaves nothing held; before the input, or at
// a cut where the input's first part holds nothing, it changes nothing of the input's
// results.
void CheckStrings(const std::vector<KeyCap>& caps, std::string_view text, std::size_t cut,
                  std::uint8_t kind) {
  const std::string string = ControlString(kind, text, true);
  const Results alone = Decode(caps, {string});
  Require(alone.all.empty(), "a control string gives a key");

  const std::vector<DecodedInput> expected = Decode(caps, {text}).all;
  Require(Same(Decode(caps, {string + std::string(text)}).all, expected),
          "a control string before the input changes its results");

  KeyDecoder first = Fresh(caps);
  first.Feed(text.substr(0, cut), 0);
  if (first.Pending()) return;
  const std::string between =
      std::string(text.substr(0, cut)) + string + std::string(text.substr(cut));
  Require(Same(Decode(caps, {between}).all, expected),
          "a control string between items changes the input's results");
}

// A control string cut short gives nothing; once the delay is over, the input after it
// decodes as on a fresh decoder.
void CheckStringCutShort(const std::vector<KeyCap>& caps, std::string_view text,
                         std::uint8_t kind) {
  const std::string string = ControlString(kind, text, false);
  KeyDecoder decoder = Fresh(caps), fresh = Fresh(caps);
  std::vector<DecodedInput> after, expected;
  decoder.Feed(string, 0);
  Take(decoder, EscapeDelayMs, after);
  Require(after.empty(), "a control string cut short gives a key");
  Require(!decoder.Pending(), "a control string cut short still held after the delay");
  decoder.Feed(text, 1000);
  Take(decoder, 1000 + EscapeDelayMs, after);
  fresh.Feed(text, 1000);
  Take(fresh, 1000 + EscapeDelayMs, expected);
  Require(Same(after, expected), "the bytes after a control string cut short are not keys");
}

// ESC and a printable character, ASCII or a UTF-8 one, is Alt and a key the PC has no code
// for: before the input it changes nothing of the input's results.
void CheckAlt(const std::vector<KeyCap>& caps, std::string_view text, std::uint8_t pick,
              char32_t u) {
  const std::vector<DecodedInput> expected = Decode(caps, {text}).all;
  const auto c = static_cast<char>(0x20 + pick % 95);
  if (std::string_view("[O]PX^_").find(c) == std::string_view::npos) {
    const std::string alt = std::string{'\x1b', c} + std::string(text);
    Require(Same(Decode(caps, {alt}).all, expected), "Alt and a letter is a key");
  }
  u = 0x80 + u % (0x110000 - 0x80);
  if (u >= 0xD800 && u <= 0xDFFF) return;
  std::string alt = "\x1b";
  Utf8Encode(u, alt);
  alt += text;
  Require(Same(Decode(caps, {alt}).all, expected), "Alt and a character is a key");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = kova::fuzz::AsText(data, size);
  // A cut of the input's choosing.
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  CheckSplits(NoCaps, text, cut);
  CheckSplits(Description, text, cut);
  CheckAscii(text);
  CheckUtf8(text);
  // The kind of string, Alt's letter and character: bytes of the input's choosing.
  const std::uint8_t kind = size > 1 ? data[1] : 0;
  const char32_t u = size > 4 ? (char32_t{data[2]} << 16) | (char32_t{data[3]} << 8) | data[4] : 0;
  for (const std::vector<KeyCap>* caps : {&NoCaps, &Description}) {
    CheckStrings(*caps, text, cut, kind);
    CheckStringCutShort(*caps, text, kind);
    CheckAlt(*caps, text, kind, u);
  }
  return 0;
}
