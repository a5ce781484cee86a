// A terminal for end-to-end tests: the program runs on a pseudo-terminal whose output
// drives a libvterm emulator, and the emulator's answers go back as the terminal's.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

struct VTerm;
struct VTermScreen;

namespace kova::e2e {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// One emulator cell as a test reads it.
struct Cell {
  char32_t ch = U' ';  // an erased cell reads as a blank
  int width = 1;
  int fgIndex = -1;  // palette index; -1 for the default colour or a direct RGB colour
  int bgIndex = -1;
  Rgb fg, bg;  // the colours as shown, from the emulator's palette
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// Text as UTF-8, and the number of code points in UTF-8 text: the terminal's rows read
// back as UTF-8, one code point a cell.
std::string ToUtf8(std::u32string_view text);
int CodePoints(std::string_view utf8);

// The terminal's answers to the program's queries, which a test may leave unanswered.
enum class Query { CursorPosition, DeviceAttributes };

struct ExitStatus {
  bool exited = false;  // ended by exit or _exit, with `code`
  int code = -1;
  int signal = 0;  // else the signal that killed it
};

class PtyTerminal {
 public:
  explicit PtyTerminal(int cols = 80, int rows = 25);
  ~PtyTerminal();  // a child still running is killed and reaped
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  int Cols() const { return cols_; }
  int Rows() const { return rows_; }

  // Bytes straight into the emulator, as if earlier programs had written them: the
  // user's screen before the program starts.
  void FeedEmulator(std::string_view bytes);

  // Runs the program in `dir` with a clean environment; `binary` names another build of
  // it than KOVA_BINARY.
  void Start(const std::filesystem::path& dir, const char* binary = nullptr);

  // Sets a variable of the program's environment, or with null removes it; before Start.
  void SetEnv(const std::string& name, const char* value);
  // A signal the program starts with blocked, as a parent may leave it; before Start.
  void BlockInChild(int sig) { blockedInChild_.push_back(sig); }
  // Before Start: the arguments after the program's name.
  void SetArguments(std::vector<std::string> args) { arguments_ = std::move(args); }
  // The terminal does not answer `query` (the answer to the cursor position query, ESC [
  // 6 n, or to the device attributes query, ESC [ c), as some terminals and multiplexers
  // do not; before Start.
  void LeaveUnanswered(Query query);
  // The terminal speaks the progressive keyboard protocol, as kitty, foot and others do: it
  // answers its query (ESC [ ? u) with the flags in force, keeps a stack of flags for each
  // screen (ESC [ > flags u pushes, ESC [ < n u pops), and with flag 1 sends Escape as
  // ESC [ 27 u; before Start. Other terminals read none of it.
  void SpeakKeyboardProtocol() { speaksKeyboard_ = true; }
  // The line to the terminal runs at `bitsPerSecond`, as its speed says; with `tellsQueue`
  // it is a serial line whose driver tells what is still queued (TIOCOUTQ), else a
  // pseudo-terminal that says 0 however much is. Either way the bytes reach the emulator
  // as soon as written; before Start.
  void SlowLine(int bitsPerSecond, bool tellsQueue) {
    lineBits_ = bitsPerSecond;
    lineTellsQueue_ = tellsQueue;
  }
  // Feeds output for `ms` milliseconds, whatever it shows.
  void PlayFor(int ms);
  // The terminal goes away: its side of the line is closed.
  void HangUpLine();
  // Tells the program the window is `rows` x `cols` (the emulator keeps its own size).
  void ReportWindowSize(int rows, int cols);
  // The window becomes `rows` x `cols`: the emulator takes the size, then the program is
  // told. Output still on its way is played in at the old size first.
  void Resize(int rows, int cols);
  // Bytes the program has written so far.
  std::size_t OutputBytes() const { return transcript_.size(); }
  // Everything the program wrote so far.
  const std::string& Transcript() const { return transcript_; }
  // The program's resident memory in KiB (VmRSS), or -1 when it cannot be read.
  long ResidentKiB() const;
  // Bytes typed at the terminal.
  void Send(std::string_view bytes);
  void Signal(int sig);

  // Feeds output until `condition` holds and the output has paused; fails with a dump of
  // the screen when it does not hold within a few seconds or the program ends first.
  testing::AssertionResult WaitFor(const std::function<bool()>& condition, std::string_view what);
  // WaitFor on a check, which is made once more after the output has paused, so a screen
  // passing through the state on its way elsewhere does not count; a failure gives what
  // the check found and the screen.
  testing::AssertionResult WaitForCheck(const std::function<testing::AssertionResult()>& check,
                                        std::string_view what);
  // Feeds output until the program has ended and the pty is drained.
  testing::AssertionResult WaitExit(ExitStatus& status);

  // Rows and columns from 1.
  Cell CellAt(int row, int col) const;
  // The glyphs of `count` cells from (row, col) as UTF-8, erased cells as blanks.
  std::string Text(int row, int col, int count) const;
  std::string RowText(int row) const { return Text(row, 1, cols_); }
  int CursorRow() const;
  int CursorCol() const;

  bool AltScreen() const { return altScreen_; }
  bool CursorVisible() const { return cursorVisible_; }
  int MouseMode() const { return mouseMode_; }  // VTERM_PROP_MOUSE_*, 0 when off
  int Bells() const { return bells_; }          // BEL bytes the emulator has rung

  // The keyboard protocol, where the terminal speaks it: the flags in force on the screen
  // shown, the pushes seen, the entries left pushed (on the normal screen, on the alternate
  // one still up, and on alternate screens left with entries on them), and pops of entries
  // that were never pushed.
  int KeyboardFlags() const;
  int KeyboardPushes() const { return keyboardPushes_; }
  int KeyboardEntriesLeft() const;
  int KeyboardUnderflows() const { return keyboardUnderflows_; }
  // The bytes the Escape key sends now.
  std::string EscapeKey() const { return (KeyboardFlags() & 1) != 0 ? "\x1b[27u" : "\x1b"; }

  // Screen text, cursor, modes and the tail of the raw output, for failure messages.
  std::string Dump() const;

 private:
  struct Callbacks;          // libvterm's hooks into this object
  bool Pump(int timeoutMs);  // true when output arrived
  std::string SplitPrivateModes(std::string_view bytes);
  // Into the emulator, the keyboard protocol's sequences taken out and served in order.
  void Play(std::string_view bytes);
  void KeyboardSequence(char lead, std::string_view params);
  void Settle(long long deadlineMs);
  bool Reap(bool block);

  int cols_, rows_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t child_ = -1;
  bool closed_ = false;  // the master reported end of output
  bool reaped_ = false;
  int waitStatus_ = 0;
  bool altScreen_ = false;
  bool cursorVisible_ = true;
  int mouseMode_ = 0;
  int bells_ = 0;
  std::string transcript_;  // everything the program wrote
  std::vector<int> blockedInChild_;
  std::vector<std::pair<std::string, std::optional<std::string>>> envChanges_;
  std::vector<std::string> arguments_;
  std::string unsplit_;  // the start of a mode sequence cut off by a read
  bool answersCursor_ = true;
  bool answersAttributes_ = true;
  bool speaksKeyboard_ = false;
  int lineBits_ = 0;  // 0: the line's speed as the pty has it
  bool lineTellsQueue_ = false;
  std::vector<int> keyboardStacks_[2];  // the normal screen's, the alternate screen's
  std::string keyboardUnsplit_;         // the start of a sequence cut off by a read
  int keyboardPushes_ = 0;
  int keyboardLeftOnAlternate_ = 0;
  int keyboardUnderflows_ = 0;
};

}  // namespace kova::e2e
