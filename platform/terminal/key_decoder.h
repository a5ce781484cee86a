// Terminal input bytes as PC keys, mouse buttons and cursor reports. The decoder is a pure
// function of the bytes and the times they came in: it never reads and never blocks. The
// presenter feeds it what it reads, takes the results, and polls no longer than Deadline()
// so that an ESC the terminal sent alone resolves in time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/presenter.h"
#include "platform/video.h"

namespace kova::platform::terminal {

// How long an ESC, or a sequence cut short, waits for its next byte before it is taken as it
// stands.
inline constexpr int EscapeDelayMs = 25;

// The key strings of a terminal description the decoder takes, by their terminfo names.
// Where two give the same bytes the one named first here wins.
inline constexpr const char* KeyCapNames[] = {
    "kbs",   "kent",  "kcuu1", "kcud1", "kcub1", "kcuf1", "kpp",   "knp",   "khome", "kend",
    "kich1", "kdch1", "kf1",   "kf2",   "kf3",   "kf4",   "kf5",   "kf6",   "kf7",   "kf8",
    "kf9",   "kf10",  "ka1",   "ka3",   "kc1",   "kc3",   "kLFT5", "kRIT5", "kHOM5", "kEND5",
};

// One key string of the terminal's description: `name` one of KeyCapNames (others are
// ignored), `sequence` its bytes, null or empty when the description has none.
struct KeyCap {
  const char* name;
  const char* sequence;
};

// Whether the terminal's mouse reports may be asked for without losing Escape, given the
// value of STY (null when unset). GNU screen, which sets STY in its windows, holds a lone
// ESC once its window has asked for mouse reports until the next byte is typed (only every
// other one goes on after its own delay), so one Escape does nothing and the next counts
// twice. Without mouse reports it passes each ESC on after its delay.
bool MouseKeepsEscape(const char* sty);

// One result: a key, a mouse button or a focus-out in PC terms, the terminal's answer
// to a cursor position query, which is no key (Shift-F3 sends the same bytes on some
// terminals; which one it is, the presenter knows from whether it asked), or its answer to
// the keyboard protocol's query (ESC [ ? flags u): the terminal speaks that protocol.
struct DecodedInput {
  enum class Kind : std::uint8_t { Input, CursorReport, KeyboardFlags };
  Kind kind = Kind::Input;
  InputEvent input;      // Kind::Input
  int row = 0, col = 0;  // Kind::CursorReport: both from 1, at most 99999
  int flags = 0;         // Kind::KeyboardFlags: the flags in force, at most 99999
};

// What the decoder delivers:
// - Characters 1..255 in code page 437: CR, LF and kent as Enter (13); DEL, BS and kbs as
//   Backspace (8); the other control bytes as themselves; NUL is dropped. UTF-8 is mapped
//   to code page 437; a character it lacks, or whose byte is a control byte (a typed
//   arrow or note), is dropped, and so is malformed UTF-8, one byte at a time.
// - Extended keys (ch 0, a scan code) from the description's key strings and from the
//   sequences of the common terminal types, so a TERM that does not quite match still
//   works; where they differ the description wins. Keys of those types the PC has no
//   code for (the linux console's F1 to F5, ESC [ [ A to E) are dropped whole.
// - Mouse buttons from SGR (ESC [ < b ; x ; y M/m) and X10 (ESC [ M b x y) reports: 1 left,
//   2 right, 3 middle, at 1-based cells; the wheel as the WheelUp / WheelDown key. Motion, other
//   buttons and presses outside the screen (80 columns by the rows SetScreenRows gave, 25
//   until it is called) are dropped; a release always goes through (a cell the report
//   cannot give is off every screen), so no button sticks. An X10 release, which names no
//   button, releases every button held (none: it is dropped).
// - The focus-out report (ESC [ O, sent in mode 1004) as a FocusOut input; the focus-in
//   report (ESC [ I) is dropped like any other.
// - The progressive keyboard protocol's keys (ESC [ code [: ...] [; mods [: event]] [; text]
//   u) as the same keys their older forms give: Escape, Enter, Tab, Backspace and the
//   keypad's keys; a character as itself, with Ctrl as its control byte (Ctrl-C is 3).
//   With Alt, Super, Hyper or Meta it is dropped, as ESC and a character are; so are a
//   release (event 3) and the codes of keys the PC has no code for. The answer to the
//   protocol's query (ESC [ ? flags u) is a KeyboardFlags result.
// - Any other complete CSI (ESC [ ... final byte) or SS3 (ESC O ... final byte) sequence
//   is dropped whole; one that runs past 32 bytes is dropped up to its final byte.
// - A control string (OSC ESC ], DCS ESC P, SOS ESC X, PM ESC ^, APC ESC _: the
//   terminal's answers and reports) is dropped whole, however long, up to its ST (ESC \)
//   or, for OSC, its BEL. Any other ESC ends it too and starts what comes next. Their 8-bit
//   forms are not read: input is UTF-8, where those bytes are continuation bytes.
//
// An ESC with nothing after it is Escape once EscapeDelayMs pass without another byte.
// ESC followed by a printable character, ASCII or UTF-8, is how terminals send Alt and
// that key: one key the PC has no code for, dropped whole. ESC followed by a control byte,
// another ESC or malformed UTF-8 is Escape at once, and that byte is read on its own; so of
// ESC ESC the first is Escape, and the second may start a sequence. A sequence cut short,
// by the delay or by a byte that cannot go on it, is dropped whole: ESC and its introducer
// alone ("ESC [", "ESC O") are Alt and that character, and anything longer came from the
// terminal. A control string cut short is dropped, and the bytes after the delay are keys
// again. A UTF-8 character cut short is dropped.
//
// The results do not depend on how the bytes are split among Feed calls that come within
// the delay of each other.
class KeyDecoder {
 public:
  // `caps`: the terminal description's key strings. A string that does not start with a
  // control byte (it would take typed text), a lone ESC, one that starts like a mouse
  // report or reads as a cursor report, or one over 32 bytes is ignored.
  explicit KeyDecoder(std::span<const KeyCap> caps = {});

  // The height of the screen a press must fall on, from 1 to MaxScreenRows: the presenter
  // gives the one it last reported to the program. Bytes already decoded keep their results.
  void SetScreenRows(int rows) { screenRows_ = rows; }

  // Takes bytes read at monotonic time `nowMs`. A pending sequence whose deadline has
  // passed is resolved first, as if the presenter had polled in time.
  void Feed(std::string_view bytes, std::int64_t nowMs);

  // The next result, in the order of the bytes. A pending sequence resolves once `nowMs`
  // reaches its deadline. False when there is none yet.
  bool Next(DecodedInput& out, std::int64_t nowMs);

  // When the bytes held so far resolve on their own (EscapeDelayMs after the last byte
  // came), or nothing when no bytes are held.
  std::optional<std::int64_t> Deadline() const;

  // True while bytes are held for what may still come after them.
  bool Pending() const { return !held_.empty() || skipping_ || string_ != String::None; }

 private:
  // The key strings as a trie: node 0 is the root, each node is one byte further along
  // a key. A step walks it once instead of comparing every key string.
  struct KeyNode {
    std::uint16_t firstChild = 0, nextSibling = 0;  // 0: none (the root is no one's child)
    unsigned char byte = 0;
    bool isKey = false;             // a key's sequence ends here
    std::uint8_t ch = 0, scan = 0;  // both 0: a key the PC has no code for, dropped
  };

  static void AddKey(std::vector<KeyNode>& keys, std::string_view sequence, std::uint8_t ch,
                     std::uint8_t scan);
  // Decodes the held bytes as far as they go; with `flush`, all of them.
  void Decode(bool flush);
  // Decodes the item at the front of `in` and returns the bytes it took; 0 when `in` is
  // only the start of something that may go on (never with `flush`).
  std::size_t Step(std::string_view in, bool flush);
  std::size_t Escape(std::string_view in, bool flush);
  std::size_t Sequence(std::string_view in, bool flush);
  std::size_t Utf8(std::string_view in, bool flush);
  // Drops the body of the control string the decoder is in and returns the bytes it took;
  // the string ends at its terminator, or before an ESC that starts something else.
  std::size_t SkipString(std::string_view in, bool flush);
  void Complete(std::string_view sequence);
  // The parameters of a keyboard protocol sequence (ESC [ ... u): a key or the flags.
  void ProtocolKey(std::string_view params);
  // A byte typed on its own (NUL dropped, CR and LF as Enter, DEL and BS as Backspace).
  void PlainByte(unsigned char b);
  void Mouse(int code, int col, int row, bool released, bool x10);
  void Button(int button, bool pressed, int col, int row);
  void Character(std::uint8_t ch);
  void Extended(std::uint8_t scan);

  // Never changed once built, so copies of a decoder share it.
  std::shared_ptr<const std::vector<KeyNode>> keys_;
  std::string held_;  // bytes not yet decoded
  std::int64_t lastByteMs_ = 0;
  // Inside a control string; an OSC also ends at BEL.
  enum class String : std::uint8_t { None, Osc, Other };
  String string_ = String::None;
  bool skipping_ = false;          // inside an over-long sequence, up to its final byte
  std::uint8_t buttonsHeld_ = 0;   // bit b - 1 for PC button b, presses off the screen too
  int screenRows_ = TextRows;      // a press below this row is off the screen
  std::vector<DecodedInput> out_;  // results from out_[outNext_] on not yet taken
  std::size_t outNext_ = 0;
};

}  // namespace kova::platform::terminal
