// The terminal's description (terminfo), for output drawn outside a curses screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// A string capability by its terminfo name; null when the terminal lacks it.
const char* Cap(const char* name);
// A numeric capability; -1 when absent.
int Number(const char* name);
bool Flag(const char* name);

// A parameterised capability filled in; null when `cap` is null.
const char* Param(const char* cap, int p1);
const char* Param(const char* cap, int p1, int p2);

// Appends `seq` to `out` as it goes to the terminal (padding applied); null appends nothing.
void Append(std::string& out, const char* seq);

}  // namespace kova::platform::terminal
