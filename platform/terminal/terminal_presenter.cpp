#include "platform/terminal/terminal_presenter.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/colour_map.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminal_glyphs.h"
#include "platform/terminal/terminal_input.h"
#include "platform/terminal/terminal_replies.h"
#include "platform/terminal/terminal_user_screen.h"
#include "platform/video.h"

namespace kova::platform {

namespace {

constexpr int InputFd = STDIN_FILENO;
constexpr int OutputFd = STDOUT_FILENO;
constexpr int CursorReportWaitMs = 200;
constexpr char SmallWindowNotice[] = " Please enlarge the window to 80 x 25 ";
constexpr std::uint8_t NoticeAttribute = 0x70;

void WriteAll(const char* data, std::size_t len) {
  while (len > 0) {
    ssize_t n = write(OutputFd, data, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    len -= static_cast<std::size_t>(n);
  }
}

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

// Milliseconds left until `deadline` (negative: no deadline, wait without limit).
int Remaining(long deadline) {
  if (deadline < 0) return -1;
  return static_cast<int>(std::max(0L, deadline - NowMs()));
}

bool TerminalSize(int& rows, int& cols) {
  winsize ws{};
  if (ioctl(OutputFd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  rows = ws.ws_row;
  cols = ws.ws_col;
  return true;
}

// The signals the platform handles itself; curses must leave its handlers in place.
constexpr int GuardedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                  SIGBUS, SIGFPE,  SIGILL, SIGABRT};

class SignalGuard {
 public:
  SignalGuard() {
    for (std::size_t i = 0; i < std::size(GuardedSignals); ++i) {
      sigaction(GuardedSignals[i], nullptr, &saved_[i]);
    }
  }
  // Puts back any handler that was replaced meanwhile.
  ~SignalGuard() {
    for (std::size_t i = 0; i < std::size(GuardedSignals); ++i) {
      struct sigaction now {};
      sigaction(GuardedSignals[i], nullptr, &now);
      if (now.sa_handler != saved_[i].sa_handler || now.sa_flags != saved_[i].sa_flags) {
        sigaction(GuardedSignals[i], &saved_[i], nullptr);
      }
    }
  }
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

 private:
  struct sigaction saved_[std::size(GuardedSignals)]{};
};

// A byte string kept for a signal handler, which may not allocate.
struct FixedBytes {
  char data[512];
  std::size_t len = 0;
  void Set(const std::string& s) {
    len = std::min(s.size(), sizeof data);
    std::memcpy(data, s.data(), len);
  }
  void Write() const noexcept {
    std::size_t done = 0;
    while (done < len) {
      ssize_t n = write(OutputFd, data + done, len - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
};

class TerminalPresenter final : public Presenter {
 public:
  StartInfo Start() override;
  void Flush() override;
  void EnterTextScreen() override;
  void LeaveTextScreen() override;
  bool WaitInput(int timeoutMs, InputEvent& event) override;
  void Bell() override;
  void StartMouseReports() override;
  void Shutdown() override;
  void EmergencyRestore() noexcept override;

 private:
  enum class State { Idle, UserScreen, TextScreen, Down };

  bool QueryCursor(int& row, int& col);
  void PrepareRestoreBytes();
  void PaintUserScreen();
  bool BringUpCurses();
  void SetUpColours();
  void PaintTextScreen();
  void FollowTerminalSize();
  void RedrawAfterResize();
  bool TakePending(InputEvent& event);
  void EnableMouse();
  void EndCurses();

  State state_ = State::Idle;
  termios savedModes_{};
  bool haveSavedModes_ = false;
  bool utf8_ = true;
  ColourDepth depth_ = ColourDepth::None;
  UserScreenPainter userScreen_;

  SCREEN* screen_ = nullptr;
  ControlKeyCodes controlKeys_;
  std::deque<InputEvent> mouseReports_;
  bool mouseWanted_ = false;
  // The cursor query went unanswered; an answer may still come in and must not be
  // taken for keys.
  bool lateCursorReport_ = false;
  // How each attribute byte is drawn on the text screen.
  struct CellLook {
    attr_t attrs = A_NORMAL;
    short pair = 0;
  };
  CellLook looks_[256];

  // For EmergencyRestore.
  volatile std::sig_atomic_t alternateScreenUp_ = 0;
  FixedBytes leaveAlternate_;
  FixedBytes resetModes_;
  // curses ends with a carriage return after leaving the alternate screen; these put the
  // cursor back where the user had it (saved before, when its place is unknown).
  std::string saveCursor_;
  std::string restoreCursor_;
};

Presenter::StartInfo TerminalPresenter::Start() {
  StartInfo info;
  if (state_ != State::Idle) return info;
  haveSavedModes_ = tcgetattr(InputFd, &savedModes_) == 0;
  PrepareRestoreBytes();
  if (haveSavedModes_) {
    // Until curses takes the input, nothing typed (nor a late answer to the cursor
    // query) may echo onto the user's screen; Ctrl-C stays a signal.
    termios quiet = savedModes_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    quiet.c_cc[VMIN] = 0;
    quiet.c_cc[VTIME] = 0;
    tcsetattr(InputFd, TCSANOW, &quiet);
  }

  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const int colours = terminal::Number("colors");
  depth_ = DepthForColours(colours);
  info.colourDisplay = colours >= 8;
  const char* kmous = terminal::Cap("kmous");
  info.mousePresent = kmous != nullptr && *kmous != '\0';

  int rows = terminal::Number("lines"), cols = terminal::Number("cols");
  TerminalSize(rows, cols);
  if (rows <= 0) rows = TextRows;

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
  if (placement.cursorRow > 0) {
    terminal::Append(restoreCursor_,
                     terminal::Param(terminal::Cap("cup"), physRow - 1, physCol - 1));
  } else {
    terminal::Append(saveCursor_, terminal::Cap("sc"));
    terminal::Append(restoreCursor_, terminal::Cap("rc"));
  }
  userScreen_.Reset(placement, depth_, utf8_);
  state_ = State::UserScreen;
  return info;
}

// Asks the terminal where its cursor is (terminfo u7) and waits a little for the answer;
// other input read meanwhile is dropped.
bool TerminalPresenter::QueryCursor(int& row, int& col) {
  const char* ask = terminal::Cap("u7");
  if (ask == nullptr || !haveSavedModes_) return false;
  std::string out;
  terminal::Append(out, ask);
  WriteAll(out.data(), out.size());

  std::string answer;
  bool found = false;
  const long deadline = NowMs() + CursorReportWaitMs;
  while (!found) {
    int wait = Remaining(deadline);
    if (wait == 0) break;
    pollfd pfd{InputFd, POLLIN, 0};
    int r = poll(&pfd, 1, wait);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buf[64];
    ssize_t n = read(InputFd, buf, sizeof buf);
    if (n <= 0) break;
    answer.append(buf, static_cast<std::size_t>(n));
    found = terminal::FindCursorReport(answer, row, col);
  }
  lateCursorReport_ = !found;
  return found;
}

void TerminalPresenter::PrepareRestoreBytes() {
  std::string s;
  terminal::Append(s, terminal::Cap("rmcup"));
  leaveAlternate_.Set(s);
  s.clear();
  terminal::Append(s, terminal::Cap("rmacs"));
  terminal::Append(s, terminal::Cap("sgr0"));
  terminal::Append(s, terminal::Cap("cnorm"));
  terminal::Append(s, terminal::Cap("rmkx"));
  s += "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l";
  resetModes_.Set(s);
}

void TerminalPresenter::Flush() {
  if (state_ == State::UserScreen) PaintUserScreen();
  if (state_ == State::TextScreen) {
    FollowTerminalSize();
    PaintTextScreen();
  }
}

void TerminalPresenter::PaintUserScreen() {
  int rows = 0, cols = 0;
  if (!TerminalSize(rows, cols)) {
    rows = terminal::Number("lines");
    cols = terminal::Number("cols");
  }
  std::string out;
  userScreen_.Paint(VideoMemory, rows, cols, out);
  WriteAll(out.data(), out.size());
}

void TerminalPresenter::EnterTextScreen() {
  if (state_ != State::UserScreen) return;
  PaintUserScreen();  // the banner stays on the user's screen
  SignalGuard guard;
  if (screen_ == nullptr) {
    if (!BringUpCurses()) return;
  } else {
    // Back after LeaveTextScreen: the next update restores the program's modes.
    alternateScreenUp_ = 1;
    clearok(curscr, TRUE);
  }
  state_ = State::TextScreen;
  PaintTextScreen();
}

bool TerminalPresenter::BringUpCurses() {
  if (lateCursorReport_) DropPendingInput();
  WriteAll(saveCursor_.data(), saveCursor_.size());
  // The alternate screen comes with the first output of the curses screen.
  alternateScreenUp_ = 1;
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    alternateScreenUp_ = 0;
    return false;
  }
  set_term(screen_);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  DefineKeyVariants();
  wtimeout(stdscr, 0);  // the waiting is done in poll
  set_escdelay(25);
  SetUpColours();
  controlKeys_ = LookUpControlKeys();
  if (mouseWanted_) EnableMouse();
  return true;
}

void TerminalPresenter::SetUpColours() {
  ColourDepth depth = depth_;
  if (depth != ColourDepth::None && (!has_colors() || start_color() != OK)) {
    depth = ColourDepth::None;
  }
  // One colour pair per foreground and background. Pair 0 cannot be defined, but curses
  // can be told what it is: light grey on black, drawn explicitly.
  const int fgCount = depth == ColourDepth::Eight ? 8 : 16;
  const int pairCount = fgCount * 8;
  auto combination = [&](int attr) { return ((attr >> 4) & 7) * fgCount + (attr & (fgCount - 1)); };
  const int base = combination(0x07);
  if (depth != ColourDepth::None) {
    TerminalColours normal = MapAttribute(0x07, depth);
    assume_default_colors(normal.foreground, normal.background);
    for (int k = 0; k < pairCount; ++k) {
      int pair = (k - base + pairCount) % pairCount;
      if (pair == 0 || pair >= COLOR_PAIRS) continue;
      int attr = (k / fgCount) << 4 | (k % fgCount);
      TerminalColours tc = MapAttribute(static_cast<std::uint8_t>(attr), depth);
      init_pair(static_cast<short>(pair), static_cast<short>(tc.foreground),
                static_cast<short>(tc.background));
    }
  }
  for (int attr = 0; attr < 256; ++attr) {
    TerminalColours tc = MapAttribute(static_cast<std::uint8_t>(attr), depth);
    CellLook& look = looks_[attr];
    look.attrs = (tc.bold ? A_BOLD : A_NORMAL) | (tc.blink ? A_BLINK : A_NORMAL) |
                 (tc.reverse ? A_REVERSE : A_NORMAL);
    int pair = (combination(attr) - base + pairCount) % pairCount;
    look.pair = static_cast<short>(depth == ColourDepth::None || pair >= COLOR_PAIRS ? 0 : pair);
  }
}

void TerminalPresenter::PaintTextScreen() {
  const int rows = std::min(LINES, TextRows);
  const int cols = std::min(COLS, ScreenColumns);
  const bool small = LINES < TextRows || COLS < ScreenColumns;
  cchar_t line[ScreenColumns];
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const int off = CellOffset(r + 1, c + 1);
      const std::uint8_t b = VideoMemory[off];
      const CellLook& look = looks_[VideoMemory[off + 1]];
      attr_t attrs = look.attrs;
      wchar_t glyph[2] = {0, 0};
      if (utf8_) {
        glyph[0] = static_cast<wchar_t>(Cp437ToUnicode(b));
      } else if (char letter = LineDrawingLetter(b)) {
        chtype acs = NCURSES_ACS(letter);
        glyph[0] = static_cast<wchar_t>(acs & A_CHARTEXT);
        attrs |= acs & A_ALTCHARSET;
      } else {
        glyph[0] = static_cast<wchar_t>(AsciiFallback(b));
      }
      setcchar(&line[c], glyph, attrs, look.pair, nullptr);
    }
    mvwadd_wchnstr(stdscr, r, 0, line, cols);
  }
  if (small) {
    const CellLook& look = looks_[NoticeAttribute];
    cchar_t blank;
    const wchar_t space[2] = {L' ', 0};
    setcchar(&blank, space, look.attrs, look.pair, nullptr);
    for (int c = 0; c < COLS; ++c) {
      cchar_t cell = blank;
      if (c < static_cast<int>(sizeof SmallWindowNotice) - 1) {
        const wchar_t ch[2] = {static_cast<wchar_t>(SmallWindowNotice[c]), 0};
        setcchar(&cell, ch, look.attrs, look.pair, nullptr);
      }
      mvwadd_wchnstr(stdscr, LINES - 1, c, &cell, 1);
    }
  }

  const CursorShape shape = CurrentCursorShape();
  const int row = CursorRow(), col = CursorColumn();
  const bool visible = shape != CursorShape::Hidden && row >= 1 && row <= rows && col >= 1 &&
                       col <= cols && !(small && row == LINES);
  if (visible) wmove(stdscr, row - 1, col - 1);
  curs_set(!visible ? 0 : shape == CursorShape::Block ? 2 : 1);
  wnoutrefresh(stdscr);
  doupdate();
}

// Takes up a change of the window's size that curses has not yet reported.
void TerminalPresenter::FollowTerminalSize() {
  int rows = 0, cols = 0;
  if (TerminalSize(rows, cols) && (rows != LINES || cols != COLS)) {
    resizeterm(rows, cols);
    werase(stdscr);
  }
}

void TerminalPresenter::RedrawAfterResize() {
  werase(stdscr);
  PaintTextScreen();
}

void TerminalPresenter::LeaveTextScreen() {
  if (state_ != State::TextScreen) return;
  EndCurses();
  state_ = State::UserScreen;
}

void TerminalPresenter::EndCurses() {
  endwin();
  alternateScreenUp_ = 0;
  WriteAll(restoreCursor_.data(), restoreCursor_.size());
}

bool TerminalPresenter::WaitInput(int timeoutMs, InputEvent& event) {
  if (state_ != State::TextScreen) {
    // No input is read before the text screen is up; it waits for curses.
    poll(nullptr, 0, timeoutMs);
    return false;
  }
  const long deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
  for (;;) {
    if (TakePending(event)) return true;
    const int wait = Remaining(deadline);
    if (wait == 0) return false;
    pollfd pfd{InputFd, POLLIN, 0};
    const int r = poll(&pfd, 1, wait);
    if (r < 0) return false;  // a signal: the caller may have a Ctrl-Break to serve
    if (r == 0) return false;
    if ((pfd.revents & POLLIN) == 0) {
      // The terminal is gone; its hangup signal will end the process.
      poll(nullptr, 0, Remaining(deadline));
      return false;
    }
  }
}

// The next report curses has, without waiting for the terminal.
bool TerminalPresenter::TakePending(InputEvent& event) {
  if (!mouseReports_.empty()) {
    event = mouseReports_.front();
    mouseReports_.pop_front();
    return true;
  }
  for (;;) {
    wint_t key = 0;
    const int status = wget_wch(stdscr, &key);
    if (status == ERR) return false;
    if (status == KEY_CODE_YES && key == KEY_RESIZE) {
      RedrawAfterResize();
      continue;
    }
    if (status == KEY_CODE_YES && key == KEY_MOUSE) {
      // Reports that came in together arrive as one KEY_MOUSE; curses hands them out
      // newest first, and a double click needs all four in their order.
      std::vector<InputEvent> reports;
      MEVENT report{};
      while (getmouse(&report) == OK) {
        InputEvent translated;
        if (TranslateMouse(report, translated)) reports.push_back(translated);
      }
      mouseReports_.insert(mouseReports_.end(), reports.rbegin(), reports.rend());
      if (mouseReports_.empty()) continue;
      event = mouseReports_.front();
      mouseReports_.pop_front();
      return true;
    }
    if (TranslateKey(status, key, controlKeys_, event)) return true;
  }
}

void TerminalPresenter::Bell() {
  if (state_ == State::TextScreen) {
    beep();
  } else {
    WriteAll("\a", 1);
  }
}

void TerminalPresenter::StartMouseReports() {
  mouseWanted_ = true;
  if (screen_ != nullptr) EnableMouse();
}

void TerminalPresenter::EnableMouse() {
  mouseinterval(0);
  mousemask(MouseReportMask(), nullptr);
}

void TerminalPresenter::Shutdown() {
  if (state_ == State::Down) return;
  if (state_ == State::TextScreen) EndCurses();
  if (state_ != State::Idle) resetModes_.Write();
  if (haveSavedModes_) tcsetattr(InputFd, TCSADRAIN, &savedModes_);
  state_ = State::Down;
}

void TerminalPresenter::EmergencyRestore() noexcept {
  if (alternateScreenUp_) leaveAlternate_.Write();
  resetModes_.Write();
  if (haveSavedModes_) tcsetattr(InputFd, TCSANOW, &savedModes_);
}

}  // namespace

std::unique_ptr<Presenter> MakeTerminalPresenter() {
  std::setlocale(LC_ALL, "");
  if (!isatty(InputFd) || !isatty(OutputFd)) return nullptr;
  if (!terminal::SetUp(OutputFd)) return nullptr;
  return std::make_unique<TerminalPresenter>();
}

}  // namespace kova::platform
