// The terminal's description (terminfo), for output drawn outside a curses screen.
#pragma once

#include <array>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace kova::platform::terminal {

// The names to try, in order, for a terminal that calls itself `term`: the name itself,
// then the entries that stand in for it where the database lacks it (an emulator's own
// name seen over a remote login, say). Empty when `term` is empty.
std::vector<std::string> TermCandidates(std::string_view term);

enum class SetUpResult { Loaded, NoTerm, Unknown, NoCursorAddressing };

// Loads the description of $TERM for the terminal on `fd`, or of the first of its
// candidates the database has; only a terminal that can address the cursor counts. The
// strings of a description loaded before are no longer valid.
SetUpResult SetUpTerminal(int fd);
// The same, true when loaded.
bool SetUp(int fd);

// The line that tells the user why the terminal cannot be used ("kova: ...\n"), naming
// the `term` it was asked to use.
std::string RefusalText(SetUpResult result, std::string_view term);

// The capabilities of the loaded description that the presenter, the screen writer and the
// user's screen painter use, read once: one member each, named as terminfo names it, so a
// misspelt one does not compile. A string is null where the description lacks it; a number
// is -1. The strings point into the description and are valid until another is loaded.
struct TermCaps {
  // Cursor movement.
  const char* cup = nullptr;   // to (row, column), both from 0
  const char* hpa = nullptr;   // to a column of the row
  const char* vpa = nullptr;   // to a row, the column kept
  const char* cr = nullptr;    // to the row's first column
  const char* cud1 = nullptr;  // one row down
  const char* cuu1 = nullptr;  // one row up
  const char* sc = nullptr;    // save the cursor's place
  const char* rc = nullptr;    // back to the place saved
  const char* u7 = nullptr;    // ask where the cursor is
  // Scrolling.
  const char* csr = nullptr;   // the scroll region (top, bottom), from 0
  const char* ind = nullptr;   // scroll up one line
  const char* indn = nullptr;  // scroll up n lines
  const char* ri = nullptr;    // scroll down one line
  const char* rin = nullptr;   // scroll down n lines
  // Erasing.
  const char* clear = nullptr;  // the whole screen, the cursor home
  const char* ed = nullptr;     // to the end of the screen
  const char* el = nullptr;     // to the end of the line
  const char* ech = nullptr;    // n cells from the cursor on
  // Attributes and colours.
  const char* sgr0 = nullptr;  // every attribute off
  const char* bold = nullptr;
  const char* blink = nullptr;
  const char* rev = nullptr;
  const char* dim = nullptr;
  const char* smul = nullptr;   // underline
  const char* setaf = nullptr;  // the foreground colour
  const char* setab = nullptr;  // the background colour
  // The line-drawing set.
  const char* acsc = nullptr;   // its letters and the characters that draw them
  const char* smacs = nullptr;  // into it
  const char* rmacs = nullptr;  // out of it
  const char* enacs = nullptr;  // make it the set smacs shifts to
  // The cursor's look.
  const char* civis = nullptr;  // hidden
  const char* cnorm = nullptr;  // as normal
  const char* cvvis = nullptr;  // standing out
  // Modes.
  const char* smcup = nullptr;  // into the alternate screen
  const char* rmcup = nullptr;  // out of it
  const char* smkx = nullptr;   // keypad transmit on
  const char* rmkx = nullptr;   // keypad transmit off
  const char* kmous = nullptr;  // the start of a mouse report: the terminal has a mouse
  const char* bel = nullptr;
  // The key strings the decoder takes, in the order of KeyCapNames.
  std::array<KeyCap, std::size(KeyCapNames)> keys{};
  // Numbers.
  int colors = -1;
  int lines = -1;
  int cols = -1;
  // Flags.
  bool am = false;    // writing the last column wraps
  bool xenl = false;  // ... not at once: the cursor waits at the last column
  bool bce = false;   // erasing fills with the background colour in force
};

// The capabilities of the description loaded last (SetUpTerminal).
TermCaps ReadTermCaps();

// A parameterised capability filled in; null when `cap` is null.
const char* Param(const char* cap, int p1);
const char* Param(const char* cap, int p1, int p2);

// Appends `seq` to `out` as it goes to the terminal (padding applied); null appends nothing.
void Append(std::string& out, const char* seq);

}  // namespace kova::platform::terminal
