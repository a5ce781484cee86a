// The whole program, headless, on one of a few small issues, driven by the fuzzer's bytes:
// keys, mouse reports, changes of the screen's height, focus-outs, pauses and Ctrl-Break,
// through the menu, the viewer, the search prompt and printing. Every end is one of the
// program's own, taken in-process through the process-end hook: 0 by leaving the menu, 5
// for an index or an article that is not there, 100 for a short title image, 152 for a
// print with no printer, 255 after a Ctrl-Break; and it is the one the issue and the input
// allow. Once the bytes run out, a focus-out lets go of the buttons and every wait for input
// gets an Escape, which must end the program within a few. A normal end leaves the screen,
// the cursor, the colours and the mouse as the program found them and gives back the heap
// but for the title image; whatever the end, the console text holds no control character.
//
// The input: four bytes, the issue (0 plain, 1 fifty articles and a long one, 2 a broken
// index, 3 a short title image, 4 no index at all, 5 one of the input's own), the screen's
// height at the start, the cursor's row at the start, and flags (1 a mouse, 2 colour, 4 keys
// typed ahead, 8 a printer). For issue 5 the index and the article A.TXT come next, each
// ended by 0x1A 0x00; beside them are TITLE.BIN and SHORT.BIN, a title image of 4000 bytes
// and one of 3999. Then the events. A byte is a key; 0x00 and a scan code an extended key; 0xFF
// starts a device event: "c" (click), "p" (press) or "r" (release) with a button, a
// column and a row (0xF0 and above count up from the bottom row), "R" with a height (0xFF
// for 512), "F" a focus-out, "I" with a count of waits that see nothing, "B" a Ctrl-Break,
// 0xFF the key 0xFF.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/output_checks.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/presenter.h"
#include "platform/printer.h"
#include "platform/process_end.h"
#include "platform/text.h"
#include "platform/video.h"
#include "shell/program.h"

using kova::fuzz::Require;
namespace pf = kova::platform;
namespace sh = kova::shell;

namespace {

enum Issue : std::uint8_t { Plain, Many, Broken, ShortImage, NoIndex, FromInput, IssueCount };

constexpr std::string_view FileEnd("\x1a\x00", 2);

// Waits for input without limit that get an Escape once the bytes have run out, before the
// program counts as unable to leave; and timed waits in a row that see nothing.
constexpr int EndingEscapes = 16;
constexpr long EmptyWaitLimit = 100000;

struct Stuck {
  const char* why;
};

std::string ImageBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; i += 2) {
    bytes[i] = static_cast<char>(i / 2 % 256);
    if (i + 1 < size) bytes[i + 1] = static_cast<char>(i * 13 % 256);
  }
  return bytes;
}

std::string Lines(int count, const std::string& stem) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += stem + " " + std::to_string(n) + "\r\n";
  return text;
}

// An article of colour codes, long lines and words to search for.
std::string CodedArticle() {
  std::string text;
  for (int n = 1; n <= 90; ++n) {
    text += "@X1FLine " + std::to_string(n) + "@X07 of the @X4Ecoloured@X07 article";
    if (n % 7 == 0) text += std::string(100, '=') + " wide";
    if (n % 11 == 0) text += "@XZZ ill-formed @X$F one digit @X";
    if (n % 13 == 0) text += "\x01\x02\x1b[2J\x7f\xb0\xb1\xb2 found here";
    if (n == 60) text += std::string(300, 'x');
    text += n % 5 == 0 ? "\r" : "\r\n";
  }
  return text + "\x1a after the end";
}

std::vector<int> issueFds;
std::string printerPath;
int startFd = -1;

void MakeIssue(Issue issue, const char* name) {
  Require(::mkdir(name, 0755) == 0 && ::chdir(name) == 0, "make an issue directory");
  switch (issue) {
    case Plain:
      kova::fuzz::WriteFile("KOVA.DAT",
                            "10,5\r\nTITLE.BIN\r\nContents of ^this issue\r\n"
                            "Welcome, ^press ~Esc to leave\x82x; more\r\n"
                            "NOTICE.TXT;A short notice\r\n"
                            "PAGE.TXT;Exactly one page and the message line\r\n"
                            "CODED.TXT;Colour codes, long lines and words to find\r\n"
                            "EMPTY.TXT;An empty file\r\n"
                            "notice.txt;The notice by another case\r\n");
      kova::fuzz::WriteFile("TITLE.BIN", ImageBytes(4000));
      kova::fuzz::WriteFile("NOTICE.TXT", "A notice\r\n\r\nof three lines, one empty.");
      kova::fuzz::WriteFile("PAGE.TXT", Lines(25, "page line"));
      kova::fuzz::WriteFile("CODED.TXT", CodedArticle());
      kova::fuzz::WriteFile("EMPTY.TXT", "");
      break;
    case Many: {
      std::string index = "30,20\r\n\r\nFifty\r\n~Fifty ^articles\r\n";
      for (int n = 1; n <= 50; ++n) {
        const char* file = n % 3 == 0 ? "LONG.TXT" : n % 3 == 1 ? "SHORT.TXT" : "HUGE.TXT";
        index += std::string(file) + ";Article " + std::to_string(n) +
                 (n % 4 == 0 ? " with a title much too long to fit the menu's width at all" : "") +
                 "\r\n";
      }
      kova::fuzz::WriteFile("KOVA.DAT", index + "MORE.TXT;past fifty\r\n");
      kova::fuzz::WriteFile("SHORT.TXT", Lines(3, "short"));
      kova::fuzz::WriteFile("LONG.TXT", Lines(300, "long"));
      // Past the line store's limit: the viewer says what it left out.
      kova::fuzz::WriteFile("HUGE.TXT", Lines(10001, "h"));
      break;
    }
    case Broken:
      kova::fuzz::WriteFile("KOVA.DAT",
                            "-5,$FFFF\r\nLONG.BIN\r\n" + std::string(70, 'H') +
                                "\r\n\xb0\xb1 trailing marker\xfe\r\n"
                                "THERE.TXT;There\r\nMISSING.TXT;Not there\r\n\r\n"
                                "SUB;A directory\r\nPIPE;A FIFO\r\n../OUT.TXT;Outside\r\n");
      kova::fuzz::WriteFile("LONG.BIN", ImageBytes(4001));
      kova::fuzz::WriteFile("THERE.TXT", Lines(40, "there"));
      Require(::mkdir("SUB", 0755) == 0 && ::mkfifo("PIPE", 0644) == 0, "mkdir, mkfifo");
      break;
    case ShortImage:
      kova::fuzz::WriteFile("KOVA.DAT", "1,1\r\nTITLE.BIN\r\nH\r\nW\r\nA.TXT;A\r\n");
      kova::fuzz::WriteFile("TITLE.BIN", ImageBytes(3999));
      break;
    case FromInput:
      kova::fuzz::WriteFile("TITLE.BIN", ImageBytes(4000));
      kova::fuzz::WriteFile("SHORT.BIN", ImageBytes(3999));
      break;
    case NoIndex:
    case IssueCount: break;
  }
  issueFds.push_back(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  Require(issueFds.back() >= 0 && ::chdir("..") == 0, "open an issue directory");
}

void MakeIssues() {
  kova::fuzz::MakeIssueDir("program");
  kova::fuzz::InIssueDir here;
  kova::fuzz::WriteFile("OUT.TXT", "outside\r\n");
  MakeIssue(Plain, "plain");
  MakeIssue(Many, "many");
  MakeIssue(Broken, "broken");
  MakeIssue(ShortImage, "short");
  MakeIssue(NoIndex, "none");
  MakeIssue(FromInput, "input");
  printerPath = kova::fuzz::IssueDirPath() + "/PRINTER";
  kova::fuzz::WriteFile("PRINTER", "");
}

// The device, its input read from the fuzzer's bytes as the program asks for it.
class FuzzPresenter final : public pf::Presenter {
 public:
  FuzzPresenter(std::string_view events, const StartInfo& info, bool typeAhead)
      : events_(events), info_(info), typeAhead_(typeAhead) {}

  StartInfo Start() override { return info_; }
  void Flush(const pf::Frame&) override {}
  void EnterTextScreen(const pf::Frame&) override { textScreenUp = true; }
  void LeaveTextScreen() override { textScreenUp = false; }
  void StartMouseReports() override {}
  void Shutdown() override { textScreenUp = false; }
  void EmergencyRestore() noexcept override {}

  bool InputPending() override {
    return typeAhead_ && (pendingRelease_.button != 0 ||
                          (at_ < events_.size() && idle_ == 0 && !NextIsDeviceEvent()));
  }

  bool WaitInput(int timeoutMs, pf::InputEvent& event) override {
    CheckWhileWaiting();
    if (pendingRelease_.button != 0) {
      event = pendingRelease_;
      event.pressed = false;
      pendingRelease_ = pf::InputEvent{};
      return true;
    }
    if (at_ < events_.size() && Decode(event)) return true;
    if (at_ < events_.size()) return false;  // an idle wait, a Ctrl-Break or an ignored event
    return Ending(timeoutMs, event);
  }

  bool textScreenUp = false;
  bool breakGiven = false;

 private:
  bool NextIsDeviceEvent() const { return pf::Byte(events_[at_]) == 0xFF; }

  // What holds whenever the program waits for the user: a cursor that shows is on the
  // screen, and the heap never has more free than its budget (a block given back twice).
  KOVA_FUZZ_CHECKER static void CheckWhileWaiting() {
    if (pf::CurrentCursorShape() != pf::CursorShape::Hidden)
      Require(pf::CursorRow() >= 1 && pf::CursorRow() <= pf::ScreenRows() &&
                  pf::CursorColumn() >= 1 && pf::CursorColumn() <= pf::ScreenColumns,
              "the cursor shows off the screen while the program waits");
    Require(pf::HeapFreeTotal() <= pf::HeapBudget, "the heap has more free than its budget");
  }

  // The next byte; the input's end ends the events.
  bool Take(std::uint8_t& b) {
    if (at_ >= events_.size()) return false;
    b = pf::Byte(events_[at_++]);
    return true;
  }

  // True with an event; false for a wait that sees nothing.
  bool Decode(pf::InputEvent& event) {
    if (idle_ > 0) {
      --idle_;
      return false;
    }
    std::uint8_t b = 0, op = 0;
    Take(b);
    event = pf::InputEvent{};
    if (b == 0x00) {
      if (!Take(event.scan)) return false;
      return true;
    }
    if (b != 0xFF) {
      event.ch = b;
      return true;
    }
    if (!Take(op)) return false;
    switch (op) {
      case 0xFF: event.ch = 0xFF; return true;
      case 'c':
      case 'p':
      case 'r': {
        std::uint8_t button = 0, col = 0, row = 0;
        if (!Take(button) || !Take(col) || !Take(row)) return false;
        event.kind = pf::InputEvent::Kind::MouseButton;
        event.button = static_cast<std::uint8_t>(button % 3 + 1);
        event.pressed = op != 'r';
        event.col = col;
        event.row = row >= 0xF0 ? pf::ScreenRows() - (row - 0xF0) : row;
        // A click's release comes at the next wait.
        if (op == 'c') pendingRelease_ = event;
        return true;
      }
      case 'R': {
        std::uint8_t rows = 0;
        if (!Take(rows)) return false;
        event.kind = pf::InputEvent::Kind::Resize;
        event.row = rows == 0xFF ? pf::MaxScreenRows : rows;
        return true;
      }
      case 'F': event.kind = pf::InputEvent::Kind::FocusOut; return true;
      case 'I': {
        std::uint8_t count = 0;
        if (Take(count)) idle_ = count % 16;
        return false;
      }
      case 'B':
        breakGiven = true;
        kova::fuzz::RaiseBreak();
        return false;
      default: return false;
    }
  }

  bool Ending(int timeoutMs, pf::InputEvent& event) {
    if (!focusOutGiven_) {
      focusOutGiven_ = true;
      event = pf::InputEvent{};
      event.kind = pf::InputEvent::Kind::FocusOut;
      return true;
    }
    if (timeoutMs >= 0) {
      if (++emptyWaits_ > EmptyWaitLimit) throw Stuck{"the program keeps polling for input"};
      return false;
    }
    emptyWaits_ = 0;
    if (++escapes_ > EndingEscapes) throw Stuck{"Escape after Escape does not end the program"};
    event = pf::InputEvent{};
    event.ch = pf::KeyEscape;
    return true;
  }

  std::string_view events_;
  std::size_t at_ = 0;
  StartInfo info_;
  bool typeAhead_;
  int idle_ = 0;
  pf::InputEvent pendingRelease_{};
  bool focusOutGiven_ = false;
  int escapes_ = 0;
  long emptyWaits_ = 0;
};

KOVA_FUZZ_CHECKER bool EndAllowed(int code, Issue issue, bool printer, bool breakGiven) {
  switch (code) {
    case 0: return issue != NoIndex && issue != ShortImage;
    case 5: return issue == Broken || issue == NoIndex || issue == FromInput;
    case 100: return issue == ShortImage || issue == FromInput;
    case 152: return !printer && issue != NoIndex && issue != ShortImage;
    case 255: return breakGiven;
    default: return false;
  }
}

// What the console says for each end: nothing for a normal one, else its message whole.
KOVA_FUZZ_CHECKER bool ConsoleSaysWhy(int code, std::string_view text) {
  switch (code) {
    case 0: return text.empty();
    case 5:
      return text.starts_with("The required data file, KOVA.DAT, could not be found.\n") ||
             (text.starts_with("I cannot find the file: ") &&
              text.ends_with("\nPlease make sure it resides in the same directory as this\n"
                             "EXE file.\n") &&
              std::count(text.begin(), text.end(), '\n') == 3);
    case 100:
      return text == "Runtime error 100 at LoadIndex (title image shorter than 4000 bytes).\n";
    case 152: return text == "Runtime error 152 at PrintArticle (printer not ready).\n";
    case 255: return text == "^C\n";
    default: return false;
  }
}

KOVA_FUZZ_CHECKER void CheckEnd(int code, const FuzzPresenter& device) {
  kova::fuzz::RequirePlainText(pf::HeldConsoleText(), "the console text holds a control character");
  Require(ConsoleSaysWhy(code, pf::HeldConsoleText()),
          "the console does not say why the program ended");
  if (code != 0) return;
  Require(!device.textScreenUp, "the program ended on its own text screen");
  Require(pf::CurrentCursorShape() != pf::CursorShape::Hidden, "the cursor was left hidden");
  Require(pf::ConsoleAttribute() == 0x07, "the console colours were left changed");
  Require(!pf::MouseVisible(), "the mouse pointer was left shown");
  // The run's Session, gone with the run, gave back the title image's block, and the
  // viewer's lines went with its state.
  Require(pf::HeapFreeTotal() == pf::HeapBudget, "the heap was not given back");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  startFd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Require(startFd >= 0, "open the start directory");
  MakeIssues();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = kova::fuzz::AsText(data, size);
  if (input.size() < 4) return 0;
  const auto issue = static_cast<Issue>(pf::Byte(input[0]) % IssueCount);
  pf::Presenter::StartInfo info;
  info.screenRows = pf::Byte(input[1]) == 0xFF ? pf::MaxScreenRows : pf::Byte(input[1]);
  info.cursorRow = 1 + pf::Byte(input[2]) % pf::TextRows;
  const std::uint8_t flags = pf::Byte(input[3]);
  info.mousePresent = (flags & 1) != 0;
  info.colourDisplay = (flags & 2) != 0;
  const bool printer = (flags & 8) != 0;

  Require(::fchdir(issueFds[issue]) == 0, "enter the issue");
  std::string_view events = input.substr(4);
  if (issue == FromInput) {
    for (const char* name : {"KOVA.DAT", "A.TXT"}) {
      const std::size_t end = std::min(events.find(FileEnd), events.size());
      kova::fuzz::WriteFile(name, events.substr(0, end));
      events.remove_prefix(std::min(end + FileEnd.size(), events.size()));
    }
  }

  FuzzPresenter device(events, info, (flags & 4) != 0);
  kova::fuzz::RestartPlatform(device);
  if (printer) {
    Require(::truncate(printerPath.c_str(), 0) == 0, "empty the printer file");
    pf::OpenPrinterStream(printerPath.c_str());
  }
  int code = -1;
  try {
    sh::RunKova(pf::DirectorySource(), ".");
  } catch (const kova::fuzz::ProcessEnded& end) {
    code = end.code;
  } catch (const Stuck& stuck) {
    Require(false, stuck.why);
  }
  Require(::fchdir(startFd) == 0, "leave the issue");
  if (!EndAllowed(code, issue, printer, device.breakGiven)) {
    std::fprintf(stderr, "exit code %d\n", code);
    Require(false, "the program ended with a code this issue and input do not allow");
  }
  CheckEnd(code, device);
  pf::ClosePrinterStream();
  return 0;
}
