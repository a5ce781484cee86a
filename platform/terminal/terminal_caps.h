// The terminal's description (terminfo), for output drawn outside a curses screen.
#pragma once

#include <string>

namespace kova::platform::terminal {

// Loads the description of $TERM for the terminal on `fd`; false when there is none. The
// strings of a description loaded before are no longer valid.
bool SetUp(int fd);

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
