#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/video.h"

namespace kova::platform::terminal {

namespace {

constexpr unsigned char Esc = 0x1B;
constexpr unsigned char Bel = 0x07;
// The longest sequence kept whole; no terminal sends a key or a report this long.
constexpr std::size_t MaxSequence = 32;
// The most results room is made for ahead of a read's bytes.
constexpr std::size_t MaxReserved = 1024;

struct Meaning {
  std::uint8_t ch, scan;
};

// What each of KeyCapNames stands for, in the same order.
// clang-format off
constexpr Meaning CapMeanings[] = {
    {KeyBackspace, 0},   {KeyEnter, 0},       {0, scan::Up},       {0, scan::Down},
    {0, scan::Left},     {0, scan::Right},    {0, scan::PageUp},   {0, scan::PageDown},
    {0, scan::Home},     {0, scan::End},      {0, scan::Insert},   {0, scan::Delete},
    {0, scan::F1},       {0, scan::F1 + 1},   {0, scan::F1 + 2},   {0, scan::F1 + 3},
    {0, scan::F1 + 4},   {0, scan::F1 + 5},   {0, scan::F1 + 6},   {0, scan::F1 + 7},
    {0, scan::F1 + 8},   {0, scan::F1 + 9},
    // The keypad's corners, as the PC keypad has them.
    {0, scan::Home},     {0, scan::PageUp},   {0, scan::End},      {0, scan::PageDown},
    {0, scan::CtrlLeft}, {0, scan::CtrlRight}, {0, scan::CtrlHome}, {0, scan::CtrlEnd},
};
// clang-format on
static_assert(std::size(CapMeanings) == std::size(KeyCapNames));

struct Variant {
  const char* sequence;
  std::uint8_t scan;
};

// The sequences of the common terminal types and of the cursor keys' other mode, known
// whatever the description says.
// clang-format off
constexpr Variant Variants[] = {
    {"\033[A", scan::Up},        {"\033[B", scan::Down},      {"\033[C", scan::Right},
    {"\033[D", scan::Left},      {"\033OA", scan::Up},        {"\033OB", scan::Down},
    {"\033OC", scan::Right},     {"\033OD", scan::Left},
    {"\033[1~", scan::Home},     {"\033[4~", scan::End},      {"\033[7~", scan::Home},
    {"\033[8~", scan::End},      {"\033[H", scan::Home},      {"\033[F", scan::End},
    {"\033OH", scan::Home},      {"\033OF", scan::End},
    {"\033[5~", scan::PageUp},   {"\033[6~", scan::PageDown},
    {"\033[2~", scan::Insert},   {"\033[3~", scan::Delete},
    {"\033OP", scan::F1},        {"\033OQ", scan::F1 + 1},    {"\033OR", scan::F1 + 2},
    {"\033OS", scan::F1 + 3},    {"\033[11~", scan::F1},      {"\033[12~", scan::F1 + 1},
    {"\033[13~", scan::F1 + 2},  {"\033[14~", scan::F1 + 3},  {"\033[15~", scan::F1 + 4},
    {"\033[17~", scan::F1 + 5},  {"\033[18~", scan::F1 + 6},  {"\033[19~", scan::F1 + 7},
    {"\033[20~", scan::F1 + 8},  {"\033[21~", scan::F1 + 9},
    {"\033[1;5D", scan::CtrlLeft}, {"\033[1;5C", scan::CtrlRight},
    {"\033[1;5H", scan::CtrlHome}, {"\033[1;5F", scan::CtrlEnd},
};
// clang-format on

// Keys of other terminal types the PC has no code for, whose bytes would read as something
// else: the linux console's F1 to F5, where ESC [ [ would end a control sequence and leave
// the letter typed. A description that names them gives them their meaning.
constexpr const char* KeysWithoutCode[] = {"\033[[A", "\033[[B", "\033[[C", "\033[[D", "\033[[E"};

// The terminal's mouse buttons (left, middle, right) in the PC's order (left, right,
// middle).
constexpr int PcButtons[] = {1, 3, 2};

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// Parameter and intermediate bytes of a control sequence.
bool IsCsiParameter(unsigned char c) { return c >= 0x20 && c <= 0x3F; }
// SS3 keys carry at most a modifier number.
bool IsSs3Parameter(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool IsFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }
// What follows ESC to start a control string: OSC, DCS, SOS, PM, APC.
bool IsStringIntroducer(unsigned char c) {
  return c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_';
}

// Exactly `count` decimal numbers of one to five digits, separated by ';'.
bool Numbers(std::string_view text, int* out, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < count; ++n) {
    if (n > 0 && (at == text.size() || text[at++] != ';')) return false;
    const std::size_t first = at;
    int value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      if (at - first == 5) return false;
      value = value * 10 + (text[at++] - '0');
    }
    if (at == first) return false;
    out[n] = value;
  }
  return at == text.size();
}

// "ESC [ row ; col R" with both from 1.
bool IsCursorReport(std::string_view sequence) {
  int n[2];
  return sequence.size() >= 3 && sequence.starts_with("\033[") && sequence.back() == 'R' &&
         Numbers(sequence.substr(2, sequence.size() - 3), n, 2) && n[0] > 0 && n[1] > 0;
}

// The keyboard protocol's modifier bits, one less than the number it sends. Shift is in
// the character already; Caps Lock (64) and Num Lock (128) play no part.
constexpr int ModShift = 1, ModAlt = 2, ModCtrl = 4, ModSuper = 8, ModHyper = 16, ModMeta = 32;
// The protocol's codes for the keypad's keys, from KP_0 on.
constexpr int KeypadFirst = 57399, KeypadLast = 57427;
// KP_0 ... KP_SEPARATOR as the characters they type (KP_ENTER, 13, is Enter), then
// KP_LEFT ... KP_BEGIN as the keys they move with (0: none the PC has).
// clang-format off
constexpr Meaning KeypadMeanings[] = {
    {'0', 0}, {'1', 0}, {'2', 0}, {'3', 0}, {'4', 0}, {'5', 0}, {'6', 0}, {'7', 0}, {'8', 0},
    {'9', 0}, {'.', 0}, {'/', 0}, {'*', 0}, {'-', 0}, {'+', 0}, {KeyEnter, 0}, {'=', 0},
    {',', 0},
    {0, scan::Left},   {0, scan::Right},    {0, scan::Up},   {0, scan::Down},
    {0, scan::PageUp}, {0, scan::PageDown}, {0, scan::Home}, {0, scan::End},
    {0, scan::Insert}, {0, scan::Delete},   {0, 0},
};
// clang-format on
static_assert(std::size(KeypadMeanings) == KeypadLast - KeypadFirst + 1);

// The byte the older forms send for Ctrl and the character `c`: the control byte of @,
// the letters (either case) and [ \ ] ^ _, DEL for ? and 8, NUL for the space and 2, ESC
// to US for 3 to 7, US for /. Any other character is sent as itself.
int ControlByte(int c) {
  if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
  if (c >= '@' && c <= '_') return c & 0x1F;
  if (c >= '3' && c <= '7') return 0x1B + (c - '3');
  switch (c) {
    case ' ':
    case '2': return 0;
    case '?':
    case '8': return 0x7F;
    case '/': return 0x1F;
    default: return c;
  }
}

// The UTF-8 character at the front of `in`, its code point in `u`; returns its length, or 0
// while `in` holds only its start (never with `flush`). Malformed or cut short, it is no
// character: only its first byte goes, and the byte that broke it is read on its own.
std::size_t ReadUtf8(std::string_view in, bool flush, std::optional<char32_t>& u) {
  u.reset();
  const unsigned char lead = Byte(in[0]);
  // A continuation byte, or a lead no character has (overlong, past U+10FFFF).
  if (lead < 0xC2 || lead > 0xF4) return 1;
  std::size_t length = 2;
  char32_t code = lead & 0x1Fu;
  // The second byte's range rules out overlong forms, surrogates and past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xF0) {
    length = 4;
    code = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else if (lead >= 0xE0) {
    length = 3;
    code = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (k == in.size()) return flush ? 1 : 0;
    const unsigned char c = Byte(in[k]);
    if (c < low || c > high) return 1;
    code = (code << 6) | (c & 0x3Fu);
    low = 0x80;
    high = 0xBF;
  }
  u = code;
  return length;
}

}  // namespace

bool MouseKeepsEscape(const char* sty) { return sty == nullptr || *sty == '\0'; }

KeyDecoder::KeyDecoder(std::span<const KeyCap> caps) {
  std::vector<KeyNode> keys(1);
  // The description's strings first: a variant only adds bytes they leave free.
  for (std::size_t i = 0; i < std::size(KeyCapNames); ++i) {
    for (const KeyCap& cap : caps) {
      if (cap.name == nullptr || cap.sequence == nullptr) continue;
      if (std::string_view(cap.name) != KeyCapNames[i]) continue;
      AddKey(keys, cap.sequence, CapMeanings[i].ch, CapMeanings[i].scan);
      break;
    }
  }
  for (const Variant& v : Variants) AddKey(keys, v.sequence, 0, v.scan);
  for (const char* sequence : KeysWithoutCode) AddKey(keys, sequence, 0, 0);
  keys_ = std::make_shared<const std::vector<KeyNode>>(std::move(keys));
}

void KeyDecoder::AddKey(std::vector<KeyNode>& keys, std::string_view sequence, std::uint8_t ch,
                        std::uint8_t scan) {
  if (sequence.empty() || sequence.size() > MaxSequence || sequence == "\033") return;
  // A key that starts with a printable byte would swallow typed text.
  const unsigned char first = Byte(sequence[0]);
  if (first >= 0x20 && first != 0x7F) return;
  // The mouse's and the cursor report's bytes stay theirs.
  if (sequence.starts_with("\033[M") || sequence.starts_with("\033[<") ||
      IsCursorReport(sequence)) {
    return;
  }
  std::size_t node = 0;
  for (const char c : sequence) {
    std::size_t child = keys[node].firstChild;
    while (child != 0 && keys[child].byte != Byte(c)) child = keys[child].nextSibling;
    if (child == 0) {
      child = keys.size();
      KeyNode added;
      added.byte = Byte(c);
      added.nextSibling = keys[node].firstChild;
      keys.push_back(added);
      keys[node].firstChild = static_cast<std::uint16_t>(child);
    }
    node = child;
  }
  // Bytes already taken keep their first meaning.
  if (keys[node].isKey) return;
  keys[node].isKey = true;
  keys[node].ch = ch;
  keys[node].scan = scan;
}

void KeyDecoder::Feed(std::string_view bytes, std::int64_t nowMs) {
  if (bytes.empty()) return;
  // Results already taken go before more come, so that a queue never emptied does not grow.
  out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(outNext_));
  outNext_ = 0;
  // No more results than bytes: room for them at once (up to a bound, so that one large
  // read does not keep a large queue), still growing by doubling.
  const std::size_t room = out_.size() + std::min<std::size_t>(bytes.size(), MaxReserved);
  if (room > out_.capacity()) out_.reserve(std::max(2 * out_.capacity(), room));
  if (Pending() && nowMs >= lastByteMs_ + EscapeDelayMs) Decode(true);
  held_.append(bytes);
  lastByteMs_ = nowMs;
  Decode(false);
}

bool KeyDecoder::Next(DecodedInput& out, std::int64_t nowMs) {
  if (Pending() && nowMs >= lastByteMs_ + EscapeDelayMs) Decode(true);
  if (outNext_ == out_.size()) return false;
  out = out_[outNext_++];
  if (outNext_ == out_.size()) {
    out_.clear();
    outNext_ = 0;
  }
  return true;
}

std::optional<std::int64_t> KeyDecoder::Deadline() const {
  if (!Pending()) return std::nullopt;
  return lastByteMs_ + EscapeDelayMs;
}

void KeyDecoder::Decode(bool flush) {
  std::size_t at = 0;
  while (at < held_.size()) {
    if (skipping_) {
      const unsigned char c = Byte(held_[at]);
      if (IsCsiParameter(c)) {
        ++at;
        continue;
      }
      skipping_ = false;
      if (IsFinal(c)) ++at;
      continue;
    }
    const std::string_view rest(held_.data() + at, held_.size() - at);
    if (string_ != String::None) {
      at += SkipString(rest, flush);
      // Still inside: all that is left is an ESC that may start the terminator.
      if (string_ != String::None && at < held_.size()) break;
      continue;
    }
    const std::size_t used = Step(rest, flush);
    if (used == 0) break;
    at += used;
  }
  held_.erase(0, at);
  if (flush) {
    skipping_ = false;
    string_ = String::None;
  }
}

std::size_t KeyDecoder::SkipString(std::string_view in, bool flush) {
  // The body is dropped as it comes, so a string of any length holds no more than one ESC.
  const std::size_t end = in.find_first_of(string_ == String::Osc ? "\a\033" : "\033");
  if (end == std::string_view::npos) return in.size();
  if (Byte(in[end]) == Bel) {
    string_ = String::None;
    return end + 1;
  }
  if (end + 1 == in.size()) return flush ? in.size() : end;
  string_ = String::None;
  // ST (ESC \) ends the string; any other ESC ends it too and starts what comes next, so a
  // string cut short loses no key sent after it.
  return in[end + 1] == '\\' ? end + 2 : end;
}

std::size_t KeyDecoder::Step(std::string_view in, bool flush) {
  const unsigned char first = Byte(in[0]);
  // The longest key that `in` starts with; while `in` may still grow into a longer one,
  // wait for it.
  const std::vector<KeyNode>& keys = *keys_;
  const KeyNode* best = nullptr;
  std::size_t bestLength = 0;
  std::size_t node = 0, length = 0;
  while (length < in.size()) {
    std::size_t child = keys[node].firstChild;
    while (child != 0 && keys[child].byte != Byte(in[length])) child = keys[child].nextSibling;
    if (child == 0) break;
    node = child;
    ++length;
    if (keys[node].isKey) {
      best = &keys[node];
      bestLength = length;
    }
  }
  const bool longer = length == in.size() && keys[node].firstChild != 0;
  if (longer && !flush) return 0;
  if (best != nullptr) {
    if (best->ch != 0) {
      Character(best->ch);
    } else if (best->scan != 0) {
      Extended(best->scan);
    }
    return bestLength;
  }
  if (first == Esc) return Escape(in, flush);
  if (first >= 0x80) return Utf8(in, flush);
  PlainByte(first);
  return 1;
}

void KeyDecoder::PlainByte(unsigned char b) {
  switch (b) {
    case 0: return;  // the PC has no plain character 0
    case '\r':
    case '\n': Character(KeyEnter); return;
    case 0x7F:
    case 0x08: Character(KeyBackspace); return;
    default: Character(b);
  }
}

std::size_t KeyDecoder::Escape(std::string_view in, bool flush) {
  if (in.size() == 1) {
    if (!flush) return 0;
    Character(KeyEscape);
    return 1;
  }
  const unsigned char next = Byte(in[1]);
  if (next == '[' || next == 'O') return Sequence(in, flush);
  if (IsStringIntroducer(next)) {
    string_ = next == ']' ? String::Osc : String::Other;
    return 2;
  }
  // ESC and a printable character within the delay is how terminals send Alt and that
  // key, which the PC has no code for.
  if (next >= 0x20 && next != 0x7F) {
    if (next < 0x80) return 2;
    std::optional<char32_t> u;
    const std::size_t length = ReadUtf8(in.substr(1), flush, u);
    if (length == 0) return 0;
    if (u) return 1 + length;
  }
  // Before a control byte, another ESC or broken UTF-8 it is Escape, and the rest is read
  // on its own.
  Character(KeyEscape);
  return 1;
}

std::size_t KeyDecoder::Sequence(std::string_view in, bool flush) {
  const bool csi = in[1] == '[';
  if (csi && in.size() > 2 && in[2] == 'M') {
    // An X10 mouse report: three raw bytes follow, each offset by 32.
    if (in.size() < 6) return flush ? in.size() : 0;
    Mouse(Byte(in[3]) - 32, Byte(in[4]) - 32, Byte(in[5]) - 32, false, true);
    return 6;
  }
  std::size_t i = 2;
  while (i < in.size() && (csi ? IsCsiParameter(Byte(in[i])) : IsSs3Parameter(Byte(in[i])))) {
    if (++i == MaxSequence) {
      skipping_ = true;
      return i;
    }
  }
  // Cut short, by the delay or by a byte that cannot go on it, it is no key: ESC and its
  // introducer alone are Alt and '[' or 'O', anything longer came from the terminal.
  if (i == in.size()) return flush ? i : 0;
  if (!IsFinal(Byte(in[i]))) return i;
  // A key would have matched before; what is left is a report or nothing of ours.
  if (csi) Complete(in.substr(0, i + 1));
  return i + 1;
}

void KeyDecoder::Complete(std::string_view sequence) {
  const char final = sequence.back();
  const std::string_view params = sequence.substr(2, sequence.size() - 3);
  int n[3];
  if ((final == 'M' || final == 'm') && params.starts_with('<') &&
      Numbers(params.substr(1), n, 3)) {
    Mouse(n[0], n[1], n[2], final == 'm', false);
  } else if (IsCursorReport(sequence)) {
    Numbers(params, n, 2);
    DecodedInput d;
    d.kind = DecodedInput::Kind::CursorReport;
    d.row = n[0];
    d.col = n[1];
    out_.push_back(d);
  } else if (sequence == "\033[O") {
    DecodedInput d;
    d.input.kind = InputEvent::Kind::FocusOut;
    out_.push_back(d);
  } else if (final == 'u') {
    ProtocolKey(params);
  }
}

void KeyDecoder::ProtocolKey(std::string_view params) {
  int n[1];
  if (params.starts_with('?')) {
    if (!Numbers(params.substr(1), n, 1)) return;
    DecodedInput d;
    d.kind = DecodedInput::Kind::KeyboardFlags;
    d.flags = n[0];
    out_.push_back(d);
    return;
  }
  // The key's code, then its modifiers and the event; the alternate codes after a colon
  // and the text after a second ';' play no part.
  const std::size_t codeEnd = std::min(params.find(':'), params.find(';'));
  if (!Numbers(params.substr(0, codeEnd), n, 1)) return;
  const int code = n[0];
  int mods = 0;
  if (codeEnd != std::string_view::npos && params[codeEnd] == ';') {
    std::string_view rest = params.substr(codeEnd + 1);
    rest = rest.substr(0, rest.find(';'));
    const std::string_view modifiers = rest.substr(0, rest.find(':'));
    if (!modifiers.empty()) {
      if (!Numbers(modifiers, n, 1) || n[0] < 1) return;
      mods = n[0] - 1;
    }
    // A release (3) is no key; a press (1) or a repeat (2) is.
    if (const std::size_t colon = rest.find(':'); colon != std::string_view::npos) {
      if (!Numbers(rest.substr(colon + 1), n, 1) || n[0] == 3) return;
    }
  }
  // Alt and the other shifts make a key the PC has no code for, as ESC and a character do.
  if ((mods & (ModAlt | ModSuper | ModHyper | ModMeta)) != 0) return;
  switch (code) {
    case KeyEscape:
    case KeyEnter: Character(static_cast<std::uint8_t>(code)); return;
    // Shift-Tab's older form (ESC [ Z) is no key of the PC's either.
    case '\t':
      if ((mods & ModShift) == 0) Character('\t');
      return;
    case 0x7F:
    case KeyBackspace: Character(KeyBackspace); return;
    default: break;
  }
  if (code >= KeypadFirst && code <= KeypadLast) {
    const Meaning m = KeypadMeanings[code - KeypadFirst];
    if (m.ch != 0) Character(m.ch);
    if (m.scan != 0) Extended(m.scan);
    return;
  }
  // The protocol's other codes from U+E000 on name keys without a character.
  if (code < 0x20 || (code >= 0x7F && code < 0xA0) || (code >= 0xE000 && code <= 0xF8FF)) return;
  if ((mods & ModCtrl) != 0) {
    if (code < 0x80) PlainByte(static_cast<unsigned char>(ControlByte(code)));
    return;
  }
  if (code < 0x80) {
    Character(static_cast<std::uint8_t>(code));
    return;
  }
  const int b = UnicodeToCp437(static_cast<char32_t>(code));
  if (b >= 0x20 && b != 0x7F) Character(static_cast<std::uint8_t>(b));
}

void KeyDecoder::Mouse(int code, int col, int row, bool released, bool x10) {
  // The modifier bits (4 Shift, 8 Meta, 16 Control) play no part.
  if (code < 0 || (code & 32) != 0) return;  // no report, or motion
  if (code >= 128) return;                   // buttons 8 to 11
  const int low = code & 3;
  if ((code & 64) != 0) {
    // The wheel, up or down, as keys of its own: the viewer moves three lines a notch, the
    // pick list one item. It has no release.
    if (!released && low < 2) Extended(low == 0 ? scan::WheelUp : scan::WheelDown);
    return;
  }
  // A cell the report cannot give (X10 past column or row 223) is off every screen, however
  // tall: a press there is dropped, a release still lets go.
  if (col < 1) col = ScreenColumns + 1;
  if (row < 1) row = MaxScreenRows + 1;
  if (low == 3) {
    // X10's release names no button: it is the release of all that are held.
    if (!x10) return;
    for (int b = 1; b <= 3; ++b)
      if ((buttonsHeld_ & (1u << (b - 1))) != 0) Button(b, false, col, row);
    return;
  }
  Button(PcButtons[low], !released, col, row);
}

void KeyDecoder::Button(int button, bool pressed, int col, int row) {
  const auto bit = static_cast<std::uint8_t>(1u << (button - 1));
  if (pressed) {
    buttonsHeld_ |= bit;
    if (row < 1 || row > screenRows_ || col < 1 || col > ScreenColumns) return;
  } else {
    buttonsHeld_ = static_cast<std::uint8_t>(buttonsHeld_ & ~bit);
  }
  DecodedInput d;
  d.input.kind = InputEvent::Kind::MouseButton;
  d.input.button = static_cast<std::uint8_t>(button);
  d.input.pressed = pressed;
  d.input.col = col;
  d.input.row = row;
  out_.push_back(d);
}

std::size_t KeyDecoder::Utf8(std::string_view in, bool flush) {
  std::optional<char32_t> u;
  const std::size_t length = ReadUtf8(in, flush, u);
  if (!u) return length;
  const int b = UnicodeToCp437(*u);
  // A typed picture character shares its byte with a control key; it must not arrive as
  // Escape or Enter.
  if (b >= 0x20 && b != 0x7F) Character(static_cast<std::uint8_t>(b));
  return length;
}

void KeyDecoder::Character(std::uint8_t ch) {
  DecodedInput d;
  d.input.ch = ch;
  out_.push_back(d);
}

void KeyDecoder::Extended(std::uint8_t scan) {
  DecodedInput d;
  d.input.scan = scan;
  out_.push_back(d);
}

}  // namespace kova::platform::terminal
