#include "platform/terminal/terminal_presenter.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process_end.h"
#include "platform/terminal/colour_map.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/screen_writer.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminal_replies.h"
#include "platform/terminal/terminal_user_screen.h"
#include "platform/video.h"

namespace kova::platform {

namespace {

constexpr int InputFd = STDIN_FILENO;
constexpr int OutputFd = STDOUT_FILENO;
// How long the start waits for the cursor's place: long enough for a slow link. It ends
// as soon as the cursor answer is in, or the answer to the device attributes query asked
// after it, which a terminal without a cursor answer still gives.
constexpr int AnswerWaitMs = 1000;
// The device attributes query (DA1). Every VT100-class terminal and multiplexer answers it,
// whatever identification string (u9) its entry gives; some answer no other.
constexpr char DeviceAttributesQuery[] = "\x1b[c";
// The progressive keyboard protocol: asked for before the attributes, so its answer comes
// in the same round trip. Flag 1 ("disambiguate") makes Escape a sequence of its own, so
// it needs no wait to be told from the start of another key. What is pushed is popped
// before the screen it was pushed on goes (each screen keeps its own stack).
constexpr char KeyboardQuery[] = "\x1b[?u";
constexpr char KeyboardPush[] = "\x1b[>1u";
constexpr char KeyboardPop[] = "\x1b[<u";
constexpr int MaxTerminalRows = 512, MaxTerminalColumns = 512;
constexpr std::size_t ReadChunk = 4096;
// The xterm mouse modes, which terminfo does not describe: press and release reports, in
// the SGR form where the terminal knows it, and focus reports, so that a release lost
// outside the window does not leave a button held.
constexpr char MouseOn[] = "\x1b[?1000h\x1b[?1006h\x1b[?1004h";
constexpr char MouseOff[] = "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?1004l";

// A frame of at least this many bytes tells whether the kernel knows what of it is still
// queued for the line: a line slow enough to be worth waiting for cannot have sent it at
// once.
constexpr std::size_t QueueProbeBytes = 256;
// A line that takes longer than this for the probe frame reports 0 queued only when it
// cannot tell (a pseudo-terminal, whose reader the kernel does not account for).
constexpr long long QueueProbeMs = 5;
// The longest a held frame waits before the queue is looked at again.
constexpr int HeldFrameLookMs = 100;

// The line's speed in bits a second; 0 where unknown.
long LineBitsPerSecond(speed_t speed) {
  // clang-format off
  static constexpr struct { speed_t code; long bits; } Speeds[] = {
      {B50, 50}, {B75, 75}, {B110, 110}, {B134, 134}, {B150, 150}, {B200, 200}, {B300, 300},
      {B600, 600}, {B1200, 1200}, {B1800, 1800}, {B2400, 2400}, {B4800, 4800},
      {B9600, 9600}, {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200},
      {B230400, 230400}, {B460800, 460800}, {B500000, 500000}, {B576000, 576000},
      {B921600, 921600}, {B1000000, 1000000}, {B1152000, 1152000}, {B1500000, 1500000},
      {B2000000, 2000000}, {B2500000, 2500000}, {B3000000, 3000000}, {B3500000, 3500000},
      {B4000000, 4000000},
  };
  // clang-format on
  for (const auto& s : Speeds)
    if (s.code == speed) return s.bits;
  return 0;
}

// A terminal that takes no more output has gone; its hang-up comes with the next read.
void WriteAll(const std::string& s) { WriteFull(OutputFd, s.data(), s.size()); }

void DropPendingInput() {
  char buf[256];
  pollfd pfd{InputFd, POLLIN, 0};
  while (poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN) && read(InputFd, buf, sizeof buf) > 0) {
  }
}

long NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

long long NowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

// Input looked for this recently is not looked for again before a flush: a key that came
// in the meantime costs one frame drawn before it is served, where asking would cost a
// system call with every key.
constexpr long long FreshLookUs = 1000;

// Milliseconds left until `deadline` (negative: no deadline, wait without limit).
int Remaining(long deadline) {
  if (deadline < 0) return -1;
  return static_cast<int>(std::max(0L, deadline - NowMs()));
}

// The size of the window, clamped to what the screen can use: the copy of what the
// terminal shows is sized from it, and a window of 10,000 x 10,000 must not cost gigabytes.
bool TerminalSize(int& rows, int& cols) {
  winsize ws{};
  if (ioctl(OutputFd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  rows = std::min<int>(ws.ws_row, MaxTerminalRows);
  cols = std::min<int>(ws.ws_col, MaxTerminalColumns);
  return true;
}

// The window's height as the terminal has it, unclamped: the scroll region given back at
// the end must span all of it. 0 when unknown.
int RealTerminalRows() {
  winsize ws{};
  return ioctl(OutputFd, TIOCGWINSZ, &ws) == 0 ? ws.ws_row : 0;
}

// A change of the window's size, noted by its signal and taken up by the presenter. The
// handler also writes a byte to a pipe that every wait polls, so a change that comes while
// the program is busy (writing a frame, say) still ends the next wait at once.
volatile std::sig_atomic_t windowResized = 0;
int wakeRead = -1, wakeWrite = -1;
void WakeTheWait() {
  if (wakeWrite < 0) return;
  const int saved = errno;
  const char byte = 0;
  if (write(wakeWrite, &byte, 1) < 0) {
    // Full: a wake-up is already waiting.
  }
  errno = saved;
}
void OnWindowChange(int) {
  windowResized = 1;
  WakeTheWait();
}

// Job control. A stop signal (SIGTSTP, SIGTTIN, SIGTTOU) hands the terminal back as the end
// does, then stops the process by that signal. A continue, also after a SIGSTOP that no
// handler sees, is noted by its signal and taken up outside the handler, as a resize is.
volatile std::sig_atomic_t continued = 0;
constexpr int StopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

void NoteContinue() {
  continued = 1;
  WakeTheWait();
}

void OnContinue(int) { NoteContinue(); }

// A stop that comes while a frame goes out waits until the write it cut short returns;
// the rest of the frame is then dropped (the text screen is painted afresh once the
// process is continued), as it would go on over the terminal handed back. Flags, not a
// signal mask: setting a mask around each frame would cost two system calls a key.
volatile std::sig_atomic_t frameGoingOut = 0;
volatile std::sig_atomic_t stopDeferred = 0;

void WriteFrame(const std::string& s) {
  frameGoingOut = 1;
  const char* data = s.data();
  std::size_t left = s.size();
  while (left > 0 && stopDeferred == 0) {
    const ssize_t n = write(OutputFd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the terminal has gone; its hang-up comes with the next read
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  frameGoingOut = 0;
  if (const int sig = stopDeferred; sig != 0) {
    stopDeferred = 0;
    raise(sig);
  }
}

// Holds the stop signals off while the text screen is taken again.
class StopsHeld {
 public:
  StopsHeld() {
    sigset_t stops;
    sigemptyset(&stops);
    for (int sig : StopSignals) sigaddset(&stops, sig);
    sigprocmask(SIG_BLOCK, &stops, &before_);
  }
  ~StopsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  StopsHeld(const StopsHeld&) = delete;
  StopsHeld& operator=(const StopsHeld&) = delete;

 private:
  sigset_t before_{};
};

// Empties the wake-up pipe; its bytes only say that a signal came.
void DrainWakeUps() {
  char buf[64];
  while (wakeRead >= 0 && read(wakeRead, buf, sizeof buf) > 0) {
  }
}

// The terminal went away: its end of input is a hang-up, whether or not the signal came
// (a parent may ignore it); the process ends as on SIGHUP, the terminal put back.
[[noreturn]] void HangUp() { EndProcess(128 + SIGHUP); }

// Clears the screen, the cursor home. Home and erase-below first: some terminals' "clear"
// also wipes the scrollback (the console's holds ESC [ 3 J), where the user's earlier
// lines still are.
void AppendClear(const terminal::TermCaps& caps, std::string& out) {
  const char* home = terminal::Param(caps.cup, 0, 0);
  const char* below = caps.ed;
  if (home != nullptr && below != nullptr) {
    terminal::Append(out, home);
    terminal::Append(out, below);
  } else {
    terminal::Append(out, caps.clear);
  }
}

// A byte string kept for a signal handler, which may not allocate. Two buffers: a new
// string goes into the one not in use and is switched to only once it is whole, so a
// signal that comes while it is set writes the old string or the new, never a mix.
struct FixedBytes {
  struct Buffer {
    char data[4096];
    std::size_t len = 0;
  };
  Buffer buffers[2];
  volatile std::sig_atomic_t current = 0;
  void Set(const std::string& s) {
    Buffer& next = buffers[1 - current];
    next.len = std::min(s.size(), sizeof next.data);
    std::memcpy(next.data, s.data(), next.len);
    std::atomic_signal_fence(std::memory_order_release);
    current = 1 - current;
  }
  void Write() const noexcept {
    const Buffer& b = buffers[current];
    WriteFull(OutputFd, b.data, b.len);
  }
};

class TerminalPresenter final : public Presenter {
 public:
  // `caps`: the description loaded for the terminal, kept while the presenter lives; `ice`:
  // bit 7 of an attribute is a bright background, not blink.
  TerminalPresenter(const terminal::TermCaps& caps, bool ice) : caps_(caps), ice_(ice) {}

  StartInfo Start() override;
  void Flush(const Frame& frame) override;
  void EnterTextScreen(const Frame& frame) override;
  void LeaveTextScreen() override;
  bool WaitInput(int timeoutMs, InputEvent& event) override;
  bool InputPending() override;
  void Bell() override;
  void StartMouseReports() override;
  void ChildStarting() override;
  void ChildEnded() override;
  void Shutdown() override;
  void EmergencyRestore() noexcept override;

  // Job control, from the stop handler: the terminal as the end leaves it.
  void HandBack() noexcept;

 private:
  enum class State { Idle, UserScreen, TextScreen, Down };

  // Keeps the frame handed in: after a resize or a continue the presenter draws again what
  // it was last given, not what the console holds before its next flush point.
  void Keep(const Frame& frame) {
    frameCells_.assign(frame.cells.begin(), frame.cells.end());
    frameStamps_.assign(frame.rowStamps.begin(), frame.rowStamps.end());
    frameShifts_.assign(frame.shifts.begin(), frame.shifts.end());
    frame_ = frame;
    frame_.cells = frameCells_;
    frame_.rowStamps = frameStamps_;
    frame_.shifts = frameShifts_;
  }
  bool QueryCursor(int& row, int& col);
  void PrepareRestoreBytes(int rows);
  void PaintUserScreen();
  void PaintTextScreen();
  bool FollowTerminalSize();
  void FollowResize();
  bool ReadInput();
  // The program's screen has another height than it was last told: below its smallest
  // height the screen keeps that one.
  bool HeightChanged() const {
    return std::max(rows_, MinScreenRows) != std::max(reportedRows_, MinScreenRows);
  }
  // The program is told that its screen is `rows` high; a press is taken on the screen it
  // lays out for that, within the screen's bounds as the program keeps them.
  void ReportRows(int rows) {
    reportedRows_ = rows;
    decoder_.SetScreenRows(std::clamp(rows, MinScreenRows, MaxScreenRows));
  }
  // The next decoded input report into `ready_`; false when the decoder has none yet.
  bool DecodeNext();
  // The terminal has answered the keyboard protocol's query: the flag goes on once the
  // text screen is up.
  void TakeUpKeyboardProtocol();
  // Pushes the keyboard flag where the terminal speaks the protocol and the text screen is
  // up with no child running; the restore bytes then pop it.
  void PushKeyboardFlag(std::string& out);
  void EndTextScreen();
  termios TextScreenModes() const;
  // Job control: the handlers, and the terminal taken again after a continue.
  void ArmJobControl();
  void DisarmJobControl();
  void TakeUpContinue();
  void TakeTextScreenAgain();
  void BringUpTextScreen();

  const terminal::TermCaps caps_;
  const bool ice_;
  State state_ = State::Idle;
  termios savedModes_{};
  termios quietModes_{};
  bool haveSavedModes_ = false;
  bool utf8_ = true;
  ColourDepth depth_ = ColourDepth::None;
  // The terminal keeps the user's screen while the text screen is up (smcup / rmcup).
  // Without that, leaving clears the screen and draws the banner on its top row.
  bool alternateScreen_ = true;
  std::string bannerAtTop_;
  std::vector<std::uint8_t> frameCells_;
  std::vector<std::uint64_t> frameStamps_;
  std::vector<RowShift> frameShifts_;
  Frame frame_;
  UserScreenPainter userScreen_;
  terminal::ScreenWriter writer_;
  terminal::KeyDecoder decoder_;
  int rows_ = 0, cols_ = 0;
  // The window's new height is still to be reported as input.
  bool resizeToReport_ = false;
  int reportedRows_ = 0;  // the height the program was last told
  // A report decoded ahead of WaitInput, to tell that input is pending.
  std::optional<InputEvent> ready_;
  // When the input was last read, or found empty (NowUs).
  long long lastLookUs_ = 0;
  // What the kernel tells of the output still queued for the terminal (TIOCOUTQ): not
  // known yet, what is queued, or nothing (it says 0 whatever is queued). Where it tells,
  // a frame flushed while the last is still going out is held, and the keys that come
  // meanwhile are served first: on a slow line only the latest frame goes out.
  enum class QueueTold : std::uint8_t { NotYet, Tells, CannotTell };
  QueueTold queueTold_ = QueueTold::NotYet;
  long lineBits_ = 0;  // the line's speed, bits a second; 0 unknown
  bool frameHeld_ = false;
  // Bytes written to the terminal not yet sent; -1 where the kernel cannot tell.
  int QueuedBytes() const;
  // Milliseconds the line takes for `bytes`, at least 1.
  long long DrainMs(long long bytes) const { return std::max(1LL, bytes * 10000 / lineBits_); }
  void LearnQueue(std::size_t written);
  // Sends the held frame once the queue has drained; else the milliseconds to wait before
  // looking again. -1 when no frame is held.
  int HeldFrameWait();
  bool mouseWanted_ = false;
  // The terminal answered the keyboard protocol's query; the flag is pushed on the text
  // screen now; a child (a printer command) runs, and the flag stays off meanwhile.
  bool keyboardProtocol_ = false;
  bool keyboardPushed_ = false;
  bool childRunning_ = false;
  // The cursor query went unanswered; an answer may still come in and must not be
  // taken for keys.
  bool lateCursorReport_ = false;
  // Until when the answer to the attributes query may still come (0: it came, or was never
  // asked for). The start no longer waits for it; an end before it came waits, so that the
  // answer is not echoed onto the user's screen and typed into the shell.
  long attributesDue_ = 0;
  void AwaitLateAttributes();
  std::string out_;

  // For EmergencyRestore.
  volatile std::sig_atomic_t alternateScreenUp_ = 0;
  FixedBytes leaveAlternate_;
  FixedBytes resetModes_;
  // Saves the cursor's place before the text screen comes up, when it is not known; the
  // user's screen painter puts it back.
  std::string saveCursor_;
  // The window's size at the start, and whether it has changed since: the terminal may
  // then have moved the user's lines, and a cursor position taken at the start no longer
  // points where they are.
  int startRows_ = 0, startCols_ = 0;
  bool resizedSinceStart_ = false;
  // The stop signals whose handler this presenter installed (not those a parent ignores).
  sigset_t stopsArmed_{};
};

Presenter::StartInfo TerminalPresenter::Start() {
  StartInfo info;
  if (state_ != State::Idle) return info;
  ArmJobControl();
  haveSavedModes_ = tcgetattr(InputFd, &savedModes_) == 0;
  if (haveSavedModes_) {
    // Until the text screen is up, nothing typed (nor a late answer to the cursor query)
    // may echo onto the user's screen; Ctrl-C stays a signal.
    quietModes_ = savedModes_;
    quietModes_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    quietModes_.c_cc[VMIN] = 0;
    quietModes_.c_cc[VTIME] = 0;
    tcsetattr(InputFd, TCSANOW, &quietModes_);
  }

  lineBits_ = haveSavedModes_ ? LineBitsPerSecond(cfgetospeed(&savedModes_)) : 0;
  queueTold_ = lineBits_ > 0 ? QueueTold::NotYet : QueueTold::CannotTell;
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const int colours = caps_.colors;
  depth_ = DepthForColours(colours);
  info.colourDisplay = colours >= 8;
  // The user's wish for no colour at all: the monochrome look.
  if (const char* noColour = std::getenv("NO_COLOR"); noColour != nullptr && *noColour != '\0') {
    depth_ = ColourDepth::None;
    info.colourDisplay = false;
  }
  const char* smcup = caps_.smcup;
  const char* rmcup = caps_.rmcup;
  // GNU screen's windows ignore the alternate screen unless "altscreen on" is set, which
  // is not its default: there the exit clears the screen as on a terminal without one.
  const bool gnuScreen = !terminal::MouseKeepsEscape(std::getenv("STY"));
  alternateScreen_ =
      smcup != nullptr && *smcup != '\0' && rmcup != nullptr && *rmcup != '\0' && !gnuScreen;
  const char* kmous = caps_.kmous;
  info.mousePresent = kmous != nullptr && *kmous != '\0' && !gnuScreen;

  int rows = caps_.lines, cols = caps_.cols;
  TerminalSize(rows, cols);
  if (rows <= 0) rows = TextRows;
  info.screenRows = rows;
  PrepareRestoreBytes(rows);

  UserScreenPainter::Placement placement;
  int physRow = 0, physCol = 0;
  if (QueryCursor(physRow, physCol)) {
    placement.cursorRow = physRow;
    placement.cursorCol = physCol;
    info.cursorCol = std::min(physCol, ScreenColumns);
  } else {
    physRow = rows;  // no answer: the cursor counts as on the bottom row
  }
  info.cursorRow = std::min(physRow, TextRows);
  placement.rowOffset = physRow - info.cursorRow;
  if (placement.cursorRow == 0) terminal::Append(saveCursor_, caps_.sc);
  startRows_ = rows;
  startCols_ = cols;
  userScreen_.Reset(caps_, placement, depth_, utf8_);
  writer_.Reset(caps_, depth_, utf8_, ice_);
  decoder_ = terminal::KeyDecoder(caps_.keys);
  ReportRows(rows);
  state_ = State::UserScreen;
  return info;
}

// Asks the terminal where its cursor is (terminfo u7), then for its device attributes, and
// waits for the cursor answer, or for the attributes answer from a terminal that has none;
// other input read meanwhile is dropped. An answer that comes later still (the attributes
// one, as a rule) is filtered out of the input by the decoder.
bool TerminalPresenter::QueryCursor(int& row, int& col) {
  const char* ask = caps_.u7;
  if (ask == nullptr || !haveSavedModes_) return false;
  std::string out;
  terminal::Append(out, ask);
  out += KeyboardQuery;
  out += DeviceAttributesQuery;
  WriteAll(out);

  std::string answer;
  bool found = false, ended = false;
  const long deadline = NowMs() + AnswerWaitMs;
  while (!found && !ended) {
    const int wait = Remaining(deadline);
    if (wait == 0) break;
    pollfd pfd{InputFd, POLLIN, 0};
    const int r = poll(&pfd, 1, wait);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buf[64];
    const ssize_t n = read(InputFd, buf, sizeof buf);
    if (n <= 0) break;
    answer.append(buf, static_cast<std::size_t>(n));
    found = terminal::FindCursorReport(answer, row, col);
    ended = terminal::FindDeviceAttributes(answer);
  }
  // An answer that comes after the cursor's is taken up from the input.
  keyboardProtocol_ = terminal::FindKeyboardFlags(answer);
  // Only a terminal that gave no answer at all may still send one.
  lateCursorReport_ = !found && !ended;
  attributesDue_ = ended ? 0 : deadline;
  return found;
}

// The longest an end waits for an attributes answer still due: it comes within
// milliseconds of the cursor answer from any terminal that gives one.
constexpr long LateAttributesWaitMs = 200;

void TerminalPresenter::AwaitLateAttributes() {
  if (attributesDue_ == 0) return;
  const long deadline = std::min(attributesDue_, NowMs() + LateAttributesWaitMs);
  attributesDue_ = 0;
  std::string seen;
  for (;;) {
    const int wait = Remaining(deadline);
    if (wait == 0) return;
    pollfd pfd{InputFd, POLLIN, 0};
    const int r = poll(&pfd, 1, wait);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || !(pfd.revents & POLLIN)) return;
    char buf[256];
    const ssize_t n = read(InputFd, buf, sizeof buf);
    if (n <= 0) return;
    // What else came is the user's typing to a program that is ending: dropped with it.
    seen.append(buf, static_cast<std::size_t>(n));
    if (terminal::FindDeviceAttributes(seen)) return;
    if (seen.size() > 4096) seen.erase(0, seen.size() - 64);
  }
}

void TerminalPresenter::PrepareRestoreBytes(int rows) {
  std::string s;
  // Popped on the screen it was pushed on, before that screen goes.
  if (keyboardPushed_) s += KeyboardPop;
  // The scroll region is the whole screen again before the alternate screen goes: the
  // terminal's whole height, which may be more than the clamped size the screen uses.
  const int realRows = RealTerminalRows();
  terminal::Append(s, terminal::Param(caps_.csr, 0, std::max(rows, realRows) - 1));
  if (alternateScreen_) {
    terminal::Append(s, caps_.rmcup);
  } else {
    // Cleared in the terminal's own colours, not those of the last cell drawn.
    terminal::Append(s, caps_.rmacs);
    terminal::Append(s, caps_.sgr0);
    AppendClear(caps_, s);
    s += bannerAtTop_;
  }
  leaveAlternate_.Set(s);
  s.clear();
  terminal::Append(s, caps_.rmacs);
  terminal::Append(s, caps_.sgr0);
  terminal::Append(s, caps_.cnorm);
  terminal::Append(s, caps_.rmkx);
  s += MouseOff;
  resetModes_.Set(s);
}

void TerminalPresenter::Flush(const Frame& frame) {
  Keep(frame);
  TakeUpContinue();
  if (state_ == State::UserScreen) PaintUserScreen();
  if (state_ == State::TextScreen) {
    // The size is asked for only once the window says it changed.
    if (windowResized) FollowTerminalSize();
    if (queueTold_ == QueueTold::Tells && QueuedBytes() > 0) {
      frameHeld_ = true;
      return;
    }
    PaintTextScreen();
  }
}

int TerminalPresenter::QueuedBytes() const {
  int queued = 0;
  if (ioctl(OutputFd, TIOCOUTQ, &queued) != 0) return -1;
  return queued;
}

void TerminalPresenter::LearnQueue(std::size_t written) {
  if (queueTold_ != QueueTold::NotYet || written < QueueProbeBytes) return;
  const int queued = QueuedBytes();
  if (queued > 0) {
    queueTold_ = QueueTold::Tells;
  } else if (queued < 0 || DrainMs(static_cast<long long>(written)) >= QueueProbeMs) {
    queueTold_ = QueueTold::CannotTell;
  }
}

int TerminalPresenter::HeldFrameWait() {
  if (!frameHeld_) return -1;
  const int queued = QueuedBytes();
  if (queued > 0) return static_cast<int>(std::min<long long>(DrainMs(queued), HeldFrameLookMs));
  PaintTextScreen();
  return -1;
}

void TerminalPresenter::PaintUserScreen() {
  int rows = 0, cols = 0;
  if (!TerminalSize(rows, cols)) {
    rows = caps_.lines;
    cols = caps_.cols;
  }
  std::string out;
  userScreen_.Paint(frame_, rows, cols, out);
  WriteAll(out);
}

// The restore bytes for the size the screen has now, then the alternate screen (where it
// is used: nothing at the end would leave it otherwise), the keypad and mouse modes, and a
// writer that knows nothing of what the terminal shows. At the start and after a continue.
void TerminalPresenter::BringUpTextScreen() {
  keyboardPushed_ = false;
  PrepareRestoreBytes(rows_);
  out_ = saveCursor_;
  if (alternateScreen_) terminal::Append(out_, caps_.smcup);
  terminal::Append(out_, caps_.smkx);
  PushKeyboardFlag(out_);
  if (mouseWanted_) out_ += MouseOn;
  alternateScreenUp_ = 1;
  writer_.Begin(rows_, cols_, out_);
}

void TerminalPresenter::EnterTextScreen(const Frame& frame) {
  if (state_ != State::UserScreen) return;
  Keep(frame);
  PaintUserScreen();  // the banner stays on the user's screen
  if (!alternateScreen_) {
    int rows = 0, cols = caps_.cols;
    TerminalSize(rows, cols);
    bannerAtTop_.clear();
    userScreen_.PaintAtTop(cols, bannerAtTop_);
  }
  if (lateCursorReport_) DropPendingInput();
  if (haveSavedModes_) {
    const termios raw = TextScreenModes();
    tcsetattr(InputFd, TCSADRAIN, &raw);
  }
  if (wakeRead < 0) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      wakeRead = fds[0];
      wakeWrite = fds[1];
    }
  }
  struct sigaction resize {};
  resize.sa_handler = OnWindowChange;
  sigemptyset(&resize.sa_mask);
  sigaction(SIGWINCH, &resize, nullptr);

  rows_ = caps_.lines;
  cols_ = caps_.cols;
  TerminalSize(rows_, cols_);
  // The window may have changed between the start and now.
  resizeToReport_ = HeightChanged();
  if (rows_ != startRows_ || cols_ != startCols_) resizedSinceStart_ = true;
  BringUpTextScreen();
  state_ = State::TextScreen;
  PaintTextScreen();
}

// Raw input: every key reaches the program, Ctrl-C included; reads never wait. Output
// unprocessed, so a line feed only moves down.
termios TerminalPresenter::TextScreenModes() const {
  termios raw = quietModes_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  return raw;
}

void TerminalPresenter::PaintTextScreen() {
  terminal::CursorState cursor;
  cursor.row = frame_.cursorRow;
  cursor.col = frame_.cursorCol;
  cursor.shape = frame_.cursorShape;
  writer_.Update(frame_, cursor, out_);
  frameHeld_ = false;
  // Most waits find nothing changed: no write.
  if (out_.empty()) return;
  WriteFrame(out_);
  LearnQueue(out_.size());
  out_.clear();
}

// Takes up a change of the window's size. A change the screen's height does not follow
// leaves the layout as it is: it is shown at once; a change of height is reported to the
// program, which lays its screen out again.
void TerminalPresenter::FollowResize() {
  if (FollowTerminalSize() && !resizeToReport_) PaintTextScreen();
}

// Takes up a change of the window's size; true when there was one.
bool TerminalPresenter::FollowTerminalSize() {
  windowResized = 0;
  int rows = rows_, cols = cols_;
  if (!TerminalSize(rows, cols) || (rows == rows_ && cols == cols_)) return false;
  rows_ = rows;
  resizeToReport_ = HeightChanged();
  cols_ = cols;
  resizedSinceStart_ = true;
  PrepareRestoreBytes(rows_);
  writer_.Begin(rows_, cols_, out_);
  return true;
}

void TerminalPresenter::LeaveTextScreen() {
  if (state_ != State::TextScreen) return;
  EndTextScreen();
  state_ = State::UserScreen;
}

void TerminalPresenter::EndTextScreen() {
  frameHeld_ = false;
  std::string out;
  // A stop's hand-back has popped it already, with the rest of the restore.
  if (keyboardPushed_ && alternateScreenUp_) out += KeyboardPop;
  keyboardPushed_ = false;
  writer_.End(out);
  // The writer knows only the clamped size; a taller terminal gets all its rows back.
  if (const int realRows = RealTerminalRows(); realRows > rows_)
    terminal::Append(out, terminal::Param(caps_.csr, 0, realRows - 1));
  out += MouseOff;
  terminal::Append(out, caps_.cnorm);
  terminal::Append(out, caps_.rmkx);
  if (alternateScreen_) {
    terminal::Append(out, caps_.rmcup);
    // After a resize the terminal's own restore, which moved with the user's lines, is
    // the one to trust.
    if (!resizedSinceStart_) userScreen_.PutCursorBack(out);
  } else {
    // What the text screen drew over cannot come back: a clear screen under the banner,
    // so that the console text and the shell's prompt follow it.
    AppendClear(caps_, out);
    out += bannerAtTop_;
  }
  WriteAll(out);
  alternateScreenUp_ = 0;
  signal(SIGWINCH, SIG_DFL);
  if (haveSavedModes_) tcsetattr(InputFd, TCSADRAIN, &quietModes_);
}

// Reads what the terminal has sent, in bulk, into the decoder. False when nothing came
// (a signal cut the read short).
bool TerminalPresenter::ReadInput() {
  char buf[ReadChunk];
  const ssize_t n = read(InputFd, buf, sizeof buf);
  if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) HangUp();
  if (n < 0) return false;
  const std::string_view bytes(buf, static_cast<std::size_t>(n));
  lastLookUs_ = NowUs();
  const long now = static_cast<long>(lastLookUs_ / 1000);
  // Looked for only while it may still come, not in every read of the session.
  if (attributesDue_ != 0 && (now >= attributesDue_ || terminal::FindDeviceAttributes(bytes)))
    attributesDue_ = 0;
  decoder_.Feed(bytes, now);
  return true;
}

bool TerminalPresenter::WaitInput(int timeoutMs, InputEvent& event) {
  if (state_ != State::TextScreen) {
    // No input is read before the text screen is up.
    poll(nullptr, 0, timeoutMs);
    return false;
  }
  const long deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
  for (;;) {
    // A continue, or a change that came while the program was busy, is taken up before
    // the wait.
    TakeUpContinue();
    if (windowResized) FollowResize();
    // The program lays its screen out again before it takes what came after the change.
    if (resizeToReport_) {
      resizeToReport_ = false;
      ReportRows(rows_);
      event = InputEvent{};
      event.kind = InputEvent::Kind::Resize;
      event.row = rows_;
      return true;
    }
    if (ready_ || DecodeNext()) {
      event = *ready_;
      ready_.reset();
      return true;
    }
    // An Escape on its own resolves after the escape delay, a held frame goes once the
    // line has drained: wake up for them.
    int wait = Remaining(deadline);
    const std::optional<std::int64_t> pending = decoder_.Deadline();
    if (pending) {
      const int untilPending = Remaining(static_cast<long>(*pending));
      wait = wait < 0 ? untilPending : std::min(wait, untilPending);
    }
    if (const int held = HeldFrameWait(); held >= 0) wait = wait < 0 ? held : std::min(wait, held);
    if (wait == 0 && !pending) return false;
    pollfd pfds[2] = {{InputFd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
    const int r = poll(pfds, wakeRead >= 0 ? 2 : 1, wait);
    if (r < 0) {
      if ((windowResized || continued) && errno == EINTR) continue;
      return false;  // a signal: the caller may have a Ctrl-Break to serve
    }
    if (wakeRead >= 0 && (pfds[1].revents & POLLIN) != 0) {
      DrainWakeUps();
      continue;
    }
    const pollfd& pfd = pfds[0];
    if (r == 0) {
      // The time is up, unless what the decoder holds resolves now.
      if (Remaining(deadline) == 0 && !(pending && Remaining(static_cast<long>(*pending)) == 0))
        return false;
      continue;
    }
    if ((pfd.revents & POLLIN) == 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
      HangUp();
    if (!ReadInput()) return false;
  }
}

bool TerminalPresenter::DecodeNext() {
  terminal::DecodedInput decoded;
  while (decoder_.Next(decoded, NowMs())) {
    if (decoded.kind == terminal::DecodedInput::Kind::KeyboardFlags) TakeUpKeyboardProtocol();
    // The answer to a cursor query that came too late for it is no key.
    if (decoded.kind != terminal::DecodedInput::Kind::Input) continue;
    if (decoded.input.kind == InputEvent::Kind::MouseButton) {
      // A click counts on the screen row the terminal row shows: on a low terminal the
      // bottom row shows the message line. A press where no screen row shows is dropped;
      // a release goes through off the screen, so that no button sticks.
      const int row = writer_.ScreenRowOn(decoded.input.row);
      if (row == 0 && decoded.input.pressed) continue;
      decoded.input.row = row != 0 ? row : MaxScreenRows + 1;
    }
    ready_ = decoded.input;
    return true;
  }
  return false;
}

bool TerminalPresenter::InputPending() {
  if (state_ != State::TextScreen) return false;
  TakeUpContinue();
  if (resizeToReport_ || ready_ || DecodeNext()) return true;
  const long long now = NowUs();
  if (now - lastLookUs_ < FreshLookUs) return false;
  // Bytes that have come in count only once they make a report: a late answer to a query,
  // or the start of a sequence, is nothing to wait for.
  lastLookUs_ = now;
  pollfd pfd{InputFd, POLLIN, 0};
  if (poll(&pfd, 1, 0) <= 0 || (pfd.revents & POLLIN) == 0 || !ReadInput()) return false;
  return DecodeNext();
}

void TerminalPresenter::TakeUpKeyboardProtocol() {
  keyboardProtocol_ = true;
  if (state_ != State::TextScreen || keyboardPushed_) return;
  std::string out;
  PushKeyboardFlag(out);
  WriteAll(out);
}

void TerminalPresenter::PushKeyboardFlag(std::string& out) {
  if (!keyboardProtocol_ || childRunning_ || keyboardPushed_) return;
  // The restore bytes pop it from before it goes out: a pop with nothing pushed only
  // resets flags that are off already.
  keyboardPushed_ = true;
  PrepareRestoreBytes(rows_);
  out += KeyboardPush;
}

// A child has the terminal's keys as the user's shell left them.
void TerminalPresenter::ChildStarting() {
  childRunning_ = true;
  if (!keyboardPushed_) return;
  keyboardPushed_ = false;
  PrepareRestoreBytes(rows_);
  WriteFull(OutputFd, KeyboardPop, sizeof KeyboardPop - 1);
}

void TerminalPresenter::ChildEnded() {
  if (!childRunning_) return;
  childRunning_ = false;
  if (state_ != State::TextScreen) return;
  std::string out;
  PushKeyboardFlag(out);
  WriteAll(out);
}

void TerminalPresenter::Bell() {
  std::string out;
  terminal::Append(out, caps_.bel);
  WriteAll(out);
}

void TerminalPresenter::StartMouseReports() {
  mouseWanted_ = true;
  if (state_ == State::TextScreen) WriteFull(OutputFd, MouseOn, sizeof MouseOn - 1);
}

void TerminalPresenter::Shutdown() {
  if (state_ == State::Down) return;
  if (state_ == State::TextScreen) EndTextScreen();
  if (state_ != State::Idle) resetModes_.Write();
  AwaitLateAttributes();
  if (haveSavedModes_) tcsetattr(InputFd, TCSADRAIN, &savedModes_);
  state_ = State::Down;
  DisarmJobControl();
}

void TerminalPresenter::EmergencyRestore() noexcept {
  if (alternateScreenUp_) leaveAlternate_.Write();
  resetModes_.Write();
  if (haveSavedModes_) tcsetattr(InputFd, TCSANOW, &savedModes_);
}

// ---- Job control

// The presenter whose terminal the stop handler hands back: there is one terminal.
TerminalPresenter* jobPresenter = nullptr;

void OnStop(int sig) {
  const int saved = errno;
  if (frameGoingOut) {
    stopDeferred = sig;
    errno = saved;
    return;
  }
  if (jobPresenter != nullptr) jobPresenter->HandBack();
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  struct sigaction armed {};
  sigaction(sig, &byDefault, &armed);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  // The process stops here until it is continued. In a process group no shell can
  // continue (an orphaned one) the kernel does not stop it: the terminal is taken again.
  raise(sig);
  sigprocmask(SIG_BLOCK, &only, nullptr);
  sigaction(sig, &armed, nullptr);
  NoteContinue();
  errno = saved;
}

void TerminalPresenter::HandBack() noexcept {
  // A process continued in the background is stopped again as it reaches for the
  // terminal, which is then not its own to put back.
  const pid_t foreground = tcgetpgrp(InputFd);
  if (foreground >= 0 && foreground != getpgrp()) return;
  EmergencyRestore();
  alternateScreenUp_ = 0;
}

// Stop signals a parent left at their default only: one it ignores must not stop us.
void TerminalPresenter::ArmJobControl() {
  jobPresenter = this;
  struct sigaction action {};
  // Every other signal held off, so that an ending cannot cut a hand-back short.
  sigfillset(&action.sa_mask);
  // No SA_RESTART: a wait for input ends, and a mode change cut short by a stop is
  // made again.
  action.sa_flags = 0;
  sigemptyset(&stopsArmed_);
  for (int sig : StopSignals) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    action.sa_handler = OnStop;
    if (sigaction(sig, &action, nullptr) == 0) sigaddset(&stopsArmed_, sig);
  }
  action.sa_handler = OnContinue;
  sigaction(SIGCONT, &action, nullptr);
}

void TerminalPresenter::DisarmJobControl() {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  for (int sig : StopSignals) {
    if (sigismember(&stopsArmed_, sig) == 1) sigaction(sig, &byDefault, nullptr);
  }
  sigaction(SIGCONT, &byDefault, nullptr);
  continued = 0;
}

// After a continue, the terminal as the stop found it. The input modes come first: a
// process continued in the background is stopped there (SIGTTOU) before it has drawn
// anything, and starts over once it is continued again.
void TerminalPresenter::TakeUpContinue() {
  while (continued) {
    continued = 0;
    if (state_ != State::UserScreen && state_ != State::TextScreen) continue;
    if (haveSavedModes_) {
      const termios modes = state_ == State::TextScreen ? TextScreenModes() : quietModes_;
      while (tcsetattr(InputFd, TCSADRAIN, &modes) != 0 && errno == EINTR && !continued) {
      }
      if (continued) continue;
    }
    if (state_ == State::TextScreen) TakeTextScreenAgain();
  }
}

// The text screen afresh: whatever ran meanwhile may have drawn on it or left it, and a
// SIGSTOP left it up without a word. It is left as at the end and entered again (so the
// cursor the terminal saves with it is the one the user has now), its modes set and every
// cell painted.
void TerminalPresenter::TakeTextScreenAgain() {
  const StopsHeld held;
  if (alternateScreenUp_) leaveAlternate_.Write();
  // The window may have changed while the process was stopped.
  int rows = rows_, cols = cols_;
  if (TerminalSize(rows, cols) && (rows != rows_ || cols != cols_)) {
    rows_ = rows;
    cols_ = cols;
    resizeToReport_ = HeightChanged();
  }
  // The user's screen has moved on since the start (the shell wrote on it): as after a
  // resize, the terminal's own cursor restore at the end is the one to trust.
  resizedSinceStart_ = true;
  BringUpTextScreen();
  // A new height is painted once the program has laid its screen out for it.
  if (!resizeToReport_) PaintTextScreen();
}

}  // namespace

std::unique_ptr<Presenter> MakeTerminalPresenter(std::string& refusal, bool ice) {
  std::setlocale(LC_ALL, "");
  if (!isatty(InputFd) || !isatty(OutputFd)) {
    refusal =
        "kova: needs a terminal: standard input and output must be one, and TERM "
        "must name a terminal type this system knows.\n";
    return nullptr;
  }
  // An unknown name falls back without a word; only a terminal none stands in for, or
  // one that cannot place the cursor, is refused.
  const terminal::SetUpResult setUp = terminal::SetUpTerminal(OutputFd);
  if (setUp != terminal::SetUpResult::Loaded) {
    const char* term = std::getenv("TERM");
    refusal = terminal::RefusalText(setUp, term != nullptr ? term : "");
    return nullptr;
  }
  return std::make_unique<TerminalPresenter>(terminal::ReadTermCaps(), ice);
}

}  // namespace kova::platform
