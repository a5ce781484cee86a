/*
 * Runs a program on a pseudo-terminal and plays its output into a libvterm emulator, so that a
 * test can send keys and read the screen back as cells or text. Pump does the reading: bytes go
 * raw into transcript_, then through SplitPrivateModes and Play into libvterm, whose callbacks
 * update the mode fields and write answers back to the program. Nothing reads in the background,
 * so the screen advances just while a wait, Resize or PlayFor is pumping. Arguments, environment,
 * line speed and blocked signals take effect in Start and must be set before it. The end of output
 * (closed_) and the end of the process (reaped_) are tracked apart, since either may be noticed
 * first.
 */
#include "tests/e2e/pty_terminal.h"

#include <errno.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <vterm.h>

namespace kova::e2e {

namespace {

// A deadlock guard: every screen the tests wait for comes in well under this.
constexpr long long PatienceMs = 5000;
// Output counts as finished once the program has been silent this long.
constexpr int SettleMs = 50;

// The steady clock keeps the deadlines right when the wall clock is changed during a test.
long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// write may take just part of the bytes, so the loop goes on from where it stopped. Errors are not
// reported: a caller learns of a vanished program from Pump or Reap.
void WriteAll(int fd, const char* bytes, std::size_t len) {
  while (len > 0) {
    const ssize_t n = write(fd, bytes, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // the program is gone; nothing is listening
    }
    bytes += n;
    len -= static_cast<std::size_t>(n);
  }
}

// U+00E9, for example, takes the two-byte branch: 0xC0 | 0x03 and 0x80 | 0x29 give C3 A9. The
// value is not checked for being a valid code point.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Control bytes of the raw output made readable: "\e[6n" and so on.
std::string Escaped(std::string_view bytes) {
  std::string out;
  for (const char ch : bytes) {
    // Where char is signed, a byte of 0x80 or more would be negative and pass for a control byte
    // below. As unsigned it is copied as it is, which leaves UTF-8 text readable.
    const auto b = static_cast<unsigned char>(ch);
    if (b == 0x1B) {
      out += "\\e";
    } else if (b < 0x20 || b == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

}  // namespace

std::string ToUtf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) AppendUtf8(out, c);
  return out;
}

// Counts the bytes that do not have the form 10xxxxxx, that is, those that start a character: C3
// A9 counts as 1. It is no measure of columns, as a wide or a combining character also counts as
// 1.
int CodePoints(std::string_view utf8) {
  int count = 0;
  for (const char ch : utf8) count += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  return count;
}

struct PtyTerminal::Callbacks {
  // The emulator's answers (the cursor position report, ...) are what the program reads.
  // The emulator hands over each answer whole.
  static void Output(const char* bytes, std::size_t len, void* user) {
    auto* self = static_cast<PtyTerminal*>(user);
    const std::string_view answer(bytes, len);
    // A cursor report looks like "\x1b[5;10R", a device attributes answer like "\x1b[?1;2c". Just
    // these two can be withheld through LeaveUnanswered; other answers go through.
    const bool cursorReport = answer.starts_with("\x1b[") && answer.ends_with('R');
    const bool attributes = answer.starts_with("\x1b[?") && answer.ends_with('c');
    if ((cursorReport && !self->answersCursor_) || (attributes && !self->answersAttributes_))
      return;
    if (self->master_ >= 0) WriteAll(self->master_, bytes, len);
  }

  static int TermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<PtyTerminal*>(user);
    switch (prop) {
      case VTERM_PROP_ALTSCREEN:
        // Each screen has its own stack of keyboard flags; an alternate screen comes up
        // with none, and what is left on it when it goes is lost with it.
        if (self->altScreen_ && !value->boolean) {
          // Leaving the alternate screen with two entries still pushed adds 2 here, so
          // KeyboardEntriesLeft can count them after the stack is cleared.
          self->keyboardLeftOnAlternate_ += static_cast<int>(self->keyboardStacks_[1].size());
        }
        self->keyboardStacks_[1].clear();
        self->altScreen_ = value->boolean;
        break;
      case VTERM_PROP_CURSORVISIBLE: self->cursorVisible_ = value->boolean; break;
      case VTERM_PROP_MOUSE: self->mouseMode_ = value->number; break;
      default: break;
    }
    // libvterm takes 0 as a refusal of the property, so 1 is returned for the ones not tracked
    // here too.
    return 1;
  }

  static int Bell(void* user) {
    ++static_cast<PtyTerminal*>(user)->bells_;
    return 1;
  }

  static constexpr VTermScreenCallbacks Screen = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = TermProp,
      .bell = Bell,
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
};

// Columns come first here, but vterm_new and the other size calls take rows first.
PtyTerminal::PtyTerminal(int cols, int rows) : cols_(cols), rows_(rows) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, Callbacks::Output, this);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm keeps the pointer to the table, which therefore has static storage. It is set before
  // the reset so that TermProp hears of the properties the reset sets.
  vterm_screen_set_callbacks(screen_, &Callbacks::Screen, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  // G1 as the emulators and multiplexers start it, plain ASCII: a program that shifts to
  // it for line drawing must designate the line-drawing set there itself.
  FeedEmulator("\x1b)B");
}

// SIGKILL cannot be caught or ignored, so the blocking waitpid comes to an end. A child already
// reaped is left alone, because its process id may belong to another process by then.
PtyTerminal::~PtyTerminal() {
  if (child_ > 0 && !reaped_) {
    kill(child_, SIGKILL);
    waitpid(child_, &waitStatus_, 0);
  }
  if (master_ >= 0) close(master_);
  vterm_free(vt_);
}

// Goes straight to libvterm, past the transcript and the two filters that Pump's bytes pass
// through.
void PtyTerminal::FeedEmulator(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

void PtyTerminal::Start(const std::filesystem::path& dir, const char* program) {
  // Everything the child needs is built before the fork.
  const std::string binary = program != nullptr ? program : KOVA_BINARY;
  const std::string where = dir.string();
  // The runner's own environment is not passed on: the program gets this list, the changes from
  // SetEnv and the additions below.
  std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                                  "HOME=" + where, "PATH=/usr/bin:/bin"};
  for (const auto& [name, value] : envChanges_) {
    const std::string prefix = name + "=";
    // The '=' in the prefix keeps a change to TERM from removing TERMINFO. Changes are applied in
    // the order they were made, so the last one for a name wins, and one without a value just
    // removes it.
    std::erase_if(env, [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    if (value) env.push_back(prefix + *value);
  }
  if (lineTellsQueue_) {
    env.push_back(std::string("LD_PRELOAD=") + KOVA_SLOW_LINK_LIBRARY);
    env.push_back("KOVA_TEST_LINE_BPS=" + std::to_string(lineBits_));
    // A sanitizer's runtime would otherwise insist on coming first.
    env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  }
#ifdef KOVA_LSAN_SUPPRESSIONS
  // A sanitizer build reports leaks on the terminal at exit; the curses libraries keep
  // their terminal descriptions to the end on purpose.
  env.push_back("LSAN_OPTIONS=print_suppressions=0:suppressions=" KOVA_LSAN_SUPPRESSIONS);
#endif
  // execve wants null-terminated arrays of char*. These point into the strings of env and args, so
  // neither vector may change from here to the fork.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args{binary};
  args.insert(args.end(), arguments_.begin(), arguments_.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // B0 means that no speed was chosen: a lineBits_ that is not in the table leaves it so, and the
  // child then keeps the terminal's default speed.
  speed_t lineSpeed = B0;
  for (const auto& [bits, speed] :
       {std::pair<int, speed_t>{2400, B2400}, {9600, B9600}, {19200, B19200}, {38400, B38400}}) {
    if (lineBits_ == bits) lineSpeed = speed;
  }
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(cols_);
  // With the size given here the program finds it at its first look, without a SIGWINCH.
  const pid_t pid = forkpty(&master_, nullptr, nullptr, &size);
  if (pid == 0) {
    // The test runner's signal set-up is not the program's.
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int sig : blockedInChild_) sigaddset(&blocked, sig);
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    // Ignored signals stay ignored across execve, so what the runner ignores would be ignored in
    // the program too. The calls for SIGKILL and SIGSTOP fail, which does not matter.
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    if (lineSpeed != B0) {
      termios modes{};
      tcgetattr(STDOUT_FILENO, &modes);
      cfsetspeed(&modes, lineSpeed);
      tcsetattr(STDOUT_FILENO, TCSANOW, &modes);
    }
    // The directory changes first, so a relative program path is looked up in dir. execve returns
    // only on failure, and errno below is from whichever of the two calls failed.
    if (chdir(where.c_str()) == 0) execve(argv[0], argv.data(), envp.data());
    const char* why = std::strerror(errno);
    WriteAll(2, "cannot run the program: ", 24);
    WriteAll(2, why, std::strlen(why));
    // _exit skips the exit handlers and stdio buffers copied from the runner, which would
    // otherwise run and be flushed a second time. The message above went to the pseudo-terminal,
    // so it shows up in Dump.
    _exit(127);
  }
  if (pid < 0) {
    ADD_FAILURE() << "forkpty: " << std::strerror(errno);
    // With closed_ set, a later WaitFor fails at once instead of using up its patience.
    closed_ = true;
    return;
  }
  child_ = pid;
}

// A null value removes the variable from the program's environment; an empty string sets it to
// empty.
void PtyTerminal::SetEnv(const std::string& name, const char* value) {
  envChanges_.emplace_back(name,
                           value != nullptr ? std::optional<std::string>(value) : std::nullopt);
}

// The emulator still parses the query; Callbacks::Output drops the answer. Call it before the
// program asks.
void PtyTerminal::LeaveUnanswered(Query query) {
  (query == Query::CursorPosition ? answersCursor_ : answersAttributes_) = false;
}

// Closing the master side hangs up the terminal, for which the kernel sends SIGHUP to the
// session's leader. Output not yet read is lost, and the screen stays as it was last played.
void PtyTerminal::HangUpLine() {
  if (master_ >= 0) close(master_);
  master_ = -1;
  closed_ = true;
}

void PtyTerminal::Send(std::string_view bytes) {
  if (master_ >= 0) WriteAll(master_, bytes.data(), bytes.size());
}

// Tells the program alone; the emulator keeps its size. Resize changes both.
void PtyTerminal::ReportWindowSize(int rows, int cols) {
  if (master_ < 0) return;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &size);  // the program gets SIGWINCH
}

// Output drawn for the old size is played first, up to a silence of SettleMs. The emulator is
// resized before the program is told, so the redraw that follows meets a screen of the new size.
void PtyTerminal::Resize(int rows, int cols) {
  while (Pump(SettleMs)) {
  }
  vterm_set_size(vt_, rows, cols);
  rows_ = rows;
  cols_ = cols;
  ReportWindowSize(rows, cols);
}

// Reads word by word until the key turns up: "VmRSS: 5120 kB" gives 5120. The result is -1 when
// the file or the key is not there, as for a process that has ended.
long PtyTerminal::ResidentKiB() const {
  std::ifstream status("/proc/" + std::to_string(child_) + "/status");
  std::string key;
  long kib = -1;
  while (status >> key) {
    if (key == "VmRSS:") status >> kib;
  }
  return kib;
}

// Goes to the program's process alone, not to its group, and not after the child was reaped, when
// the id may be in use again.
void PtyTerminal::Signal(int sig) {
  if (child_ > 0 && !reaped_) kill(child_, sig);
}

// This libvterm takes only the first mode of "ESC [ ? a ; b h", and curses switches the
// mouse on with exactly such a pair: give it one sequence per mode. A sequence cut off at
// the end of a read waits for the rest.
std::string PtyTerminal::SplitPrivateModes(std::string_view bytes) {
  std::string in = std::move(unsplit_);
  in.append(bytes);
  // A moved-from string has an unspecified value, so it is cleared before it may be filled again.
  unsplit_.clear();
  std::string out;
  for (std::size_t i = 0; i < in.size();) {
    if (in.compare(i, 3, "\x1b[?") != 0) {
      // One or two bytes at the end that could begin "\x1b[?" are held back. Any other byte is
      // copied, including an ESC that starts something else.
      if (in[i] == '\x1b' && in.size() - i < 3 &&
          std::string_view("\x1b[?").starts_with(std::string_view(in).substr(i))) {
        unsplit_ = in.substr(i);
        break;
      }
      out.push_back(in[i++]);
      continue;
    }
    std::size_t end = i + 3;
    while (end < in.size() && ((in[end] >= '0' && in[end] <= '9') || in[end] == ';')) ++end;
    if (end == in.size()) {
      unsplit_ = in.substr(i);
      break;
    }
    const char final = in[end];
    const std::string params = in.substr(i + 3, end - i - 3);
    if ((final == 'h' || final == 'l') && params.find(';') != std::string::npos) {
      std::size_t start = 0;
      // For "1000;1006" and 'h', the first pass finds the ';' at 4 and writes "\x1b[?1000h"; the
      // second takes the end, 9, as its separator and writes "\x1b[?1006h"; start is then 10 and
      // the loop ends.
      while (start <= params.size()) {
        std::size_t semi = params.find(';', start);
        if (semi == std::string::npos) semi = params.size();
        out += "\x1b[?" + params.substr(start, semi - start) + final;
        start = semi + 1;
      }
    } else {
      // A single mode, or another final byte as in "\x1b[?6n", passes unchanged. So does the
      // keyboard query "\x1b[?u", which Play handles next.
      out.append(in, i, end + 1 - i);
    }
    i = end + 1;
  }
  return out;
}

// Takes the keyboard protocol's sequences out of the stream and hands the rest to libvterm in
// order. As in SplitPrivateModes, an unfinished sequence is kept for the next call.
void PtyTerminal::Play(std::string_view bytes) {
  std::string in = std::move(keyboardUnsplit_);
  in.append(bytes);
  keyboardUnsplit_.clear();
  const std::size_t n = in.size();
  std::size_t from = 0, i = 0;
  for (; i < n; ++i) {
    if (in[i] != '\x1b') continue;
    // ESC [, a leader of the protocol's, digits and ';', then u.
    std::size_t j = i + 1;
    // The j < n tests let a sequence cut off at any point fall through to the check below, which
    // holds it back. One that already differs is left in the text for libvterm.
    if (j < n && in[j] != '[') continue;
    if (++j < n && std::string_view("?><=").find(in[j]) == std::string_view::npos) continue;
    ++j;
    while (j < n && ((in[j] >= '0' && in[j] <= '9') || in[j] == ';')) ++j;
    if (j >= n) {
      keyboardUnsplit_ = in.substr(i);  // the rest may still make one
      break;
    }
    if (in[j] != 'u') continue;
    // What came before the sequence is played first: it may switch screens, and KeyboardSequence
    // picks its stack by altScreen_.
    vterm_input_write(vt_, in.data() + from, i - from);
    // In "\x1b[>1u", with i at 0 and j at 4, the leader is '>' and the parameters are "1".
    KeyboardSequence(in[i + 2], std::string_view(in).substr(i + 3, j - i - 3));
    from = j + 1;
    i = j;
  }
  // After the break, i is the start of the held piece, which must not be played yet; otherwise it
  // is n and all the rest goes out.
  vterm_input_write(vt_, in.data() + from, std::min(i, n) - from);
}

void PtyTerminal::KeyboardSequence(char lead, std::string_view params) {
  // With the protocol off, Play has still taken the sequence out; it is dropped here and a query
  // gets no answer.
  if (!speaksKeyboard_) return;
  std::vector<int>& stack = keyboardStacks_[altScreen_ ? 1 : 0];
  // -1 stands for a missing number, which then means 0 for '>' and '=' and one entry for '<'. atoi
  // stops at a ';', so the first number counts.
  const int number = params.empty() ? -1 : std::atoi(std::string(params).c_str());
  switch (lead) {
    case '?': {
      const std::string answer = "\x1b[?" + std::to_string(KeyboardFlags()) + "u";
      if (master_ >= 0) WriteAll(master_, answer.data(), answer.size());
      break;
    }
    case '>':
      stack.push_back(std::max(number, 0));
      ++keyboardPushes_;
      break;
    case '<':
      // "<3" on a stack with one entry pops it and counts two underflows.
      for (int n = std::max(number, 1); n > 0; --n) {
        if (stack.empty()) {
          ++keyboardUnderflows_;
        } else {
          stack.pop_back();
        }
      }
      break;
    default:  // '=': the entry in force set, as if pushed where none was
      if (stack.empty()) stack.push_back(0);
      stack.back() = std::max(number, 0);
      break;
  }
}

int PtyTerminal::KeyboardFlags() const {
  const std::vector<int>& stack = keyboardStacks_[altScreen_ ? 1 : 0];
  return stack.empty() ? 0 : stack.back();
}

// Adds the entries on both screens to those lost with an alternate screen. Zero means that nothing
// pushed is left over.
int PtyTerminal::KeyboardEntriesLeft() const {
  return static_cast<int>(keyboardStacks_[0].size() + keyboardStacks_[1].size()) +
         keyboardLeftOnAlternate_;
}

// Returns true only if bytes were read and played. False may mean silence, an interrupted call or
// the end of output; closed_ tells the end from the others.
bool PtyTerminal::Pump(int timeoutMs) {
  if (closed_ || master_ < 0) return false;
  pollfd p{master_, POLLIN, 0};
  const int ready = poll(&p, 1, timeoutMs);
  if (ready <= 0) return false;
  char buf[65536];
  const ssize_t n = read(master_, buf, sizeof buf);
  if (n > 0) {
    // Kept as the program wrote it, before the filters change anything, so Dump shows the real
    // output.
    transcript_.append(buf, static_cast<std::size_t>(n));
    Play(SplitPrivateModes(std::string_view(buf, static_cast<std::size_t>(n))));
    return true;
  }
  if (n == 0 || errno != EINTR) closed_ = true;  // EIO: every slave descriptor is closed
  return false;
}

void PtyTerminal::PlayFor(int ms) {
  const long long until = NowMs() + ms;
  // Each poll gets just the time left, so steady output does not stretch the period.
  for (long long now = NowMs(); now < until; now = NowMs()) Pump(static_cast<int>(until - now));
}

// Returns at the first silence of SettleMs. A program that keeps writing is cut off by the
// deadline instead.
void PtyTerminal::Settle(long long deadlineMs) {
  while (NowMs() < deadlineMs && Pump(SettleMs)) {
  }
}

// A child's status can be collected only once, so reaped_ remembers it; waitStatus_ means
// something only when this returns true. Without block, a child still running gives false.
bool PtyTerminal::Reap(bool block) {
  if (reaped_) return true;
  if (child_ <= 0) return false;
  const pid_t r = waitpid(child_, &waitStatus_, block ? 0 : WNOHANG);
  if (r == child_) reaped_ = true;
  return reaped_;
}

// The condition is tried before anything is read, and success then waits for the output to pause.
// A condition that is simply true thus waits for a pause, as the prompt cursor test uses it. It is
// not tried again after the pause, so later output may have undone it; WaitForCheck looks once
// more.
testing::AssertionResult PtyTerminal::WaitFor(const std::function<bool()>& condition,
                                              std::string_view what) {
  const long long deadline = NowMs() + PatienceMs;
  for (;;) {
    if (condition()) {
      Settle(deadline);
      return testing::AssertionSuccess();
    }
    const bool idle = !Pump(20);
    // The process is asked about only when no output came. This finds the end of a program whose
    // own children still hold the terminal open, where the end of output would not show.
    if (closed_ || (idle && Reap(false))) {
      Settle(deadline);
      // The last bytes before the end may be the ones that complete the screen.
      if (condition()) return testing::AssertionSuccess();
      Reap(false);
      return testing::AssertionFailure()
             << "the program ended (" << (reaped_ ? DescribeStatus(waitStatus_) : "running")
             << ") before the screen showed " << what << "\n"
             << Dump();
    }
    if (NowMs() >= deadline) {
      return testing::AssertionFailure()
             << "the screen did not show " << what << " within " << PatienceMs << " ms\n"
             << Dump();
    }
  }
}

testing::AssertionResult PtyTerminal::WaitForCheck(
    const std::function<testing::AssertionResult()>& check, std::string_view what) {
  auto waited = WaitFor([&] { return static_cast<bool>(check()); }, what);
  // The check runs again on the settled screen and supplies the failure's message. A failed wait's
  // message already holds a dump, so one is added just after a successful wait. If the check
  // passes only now, the wait's own failure is still returned.
  if (auto now = check(); !now)
    return testing::AssertionFailure() << now.message() << "\n"
                                       << (waited ? Dump() : waited.message());
  return waited;
}

testing::AssertionResult PtyTerminal::WaitExit(ExitStatus& status) {
  const long long deadline = NowMs() + PatienceMs;
  // Drain first, so the last screen is complete, then collect the status.
  while (!closed_ && NowMs() < deadline) {
    // A child of the program may keep the terminal open after the program has ended, so silence
    // and a collected status also end the loop.
    if (!Pump(20) && Reap(false)) break;
  }
  while (!Reap(false) && NowMs() < deadline) usleep(2000);
  if (!reaped_) {
    return testing::AssertionFailure() << "the program did not end within " << PatienceMs << " ms\n"
                                       << Dump();
  }
  Settle(deadline);
  status = ExitStatus{};
  if (WIFEXITED(waitStatus_)) {
    status.exited = true;
    status.code = WEXITSTATUS(waitStatus_);
  } else if (WIFSIGNALED(waitStatus_)) {
    status.signal = WTERMSIG(waitStatus_);
  }
  return testing::AssertionSuccess();
}

// Rows and columns count from 1 here and from 0 in libvterm, so the top left cell is 1, 1. A
// character's combining marks are left out; Text includes them.
Cell PtyTerminal::CellAt(int row, int col) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
  Cell out;
  out.ch = c.chars[0] != 0 ? static_cast<char32_t>(c.chars[0]) : U' ';
  out.width = c.width;
  // The index is filled in only for a colour chosen from the palette. A default or direct RGB
  // colour leaves the field as Cell starts it.
  if (!VTERM_COLOR_IS_DEFAULT_FG(&c.fg) && VTERM_COLOR_IS_INDEXED(&c.fg))
    out.fgIndex = c.fg.indexed.idx;
  if (!VTERM_COLOR_IS_DEFAULT_BG(&c.bg) && VTERM_COLOR_IS_INDEXED(&c.bg))
    out.bgIndex = c.bg.indexed.idx;
  // The conversion overwrites its argument, and the palette index with it, so it works on copies.
  VTermColor fg = c.fg, bg = c.bg;
  vterm_screen_convert_color_to_rgb(screen_, &fg);
  vterm_screen_convert_color_to_rgb(screen_, &bg);
  out.fg = Rgb{fg.rgb.red, fg.rgb.green, fg.rgb.blue};
  out.bg = Rgb{bg.rgb.red, bg.rgb.green, bg.rgb.blue};
  out.bold = c.attrs.bold;
  out.blink = c.attrs.blink;
  out.reverse = c.attrs.reverse;
  return out;
}

// count is in columns, not characters, and the text stops at the right edge. An empty cell gives a
// space, which keeps the following text in its column.
std::string PtyTerminal::Text(int row, int col, int count) const {
  std::string out;
  for (int c = col; c < col + count && c <= cols_; ++c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, c - 1}, &cell);
    if (cell.chars[0] == 0) {
      out += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
      AppendUtf8(out, static_cast<char32_t>(cell.chars[i]));
  }
  return out;
}

int PtyTerminal::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int PtyTerminal::CursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

std::string PtyTerminal::Dump() const {
  std::string out = "--- " + std::string(altScreen_ ? "alternate" : "normal") +
                    " screen, cursor at row " + std::to_string(CursorRow()) + " col " +
                    std::to_string(CursorCol()) + (cursorVisible_ ? " (visible)" : " (hidden)") +
                    ", mouse mode " + std::to_string(mouseMode_) + "\n";
  for (int r = 1; r <= rows_; ++r) {
    char label[16];
    std::snprintf(label, sizeof label, "%2d|", r);
    out += label + RowText(r) + "|\n";
  }
  // Just the last 1500 bytes are shown, so the excerpt may begin in the middle of a sequence or
  // character.
  constexpr std::size_t Tail = 1500;
  const std::string_view all = transcript_;
  out += "--- last output: " + Escaped(all.size() > Tail ? all.substr(all.size() - Tail) : all);
  return out + "\n";
}

}  // namespace kova::e2e
