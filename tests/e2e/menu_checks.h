// The article menu as the end-to-end tests expect to see it: its window worked out from
// the index, a check of every cell of that window, and the terminal's key and mouse input.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/issue_dir.h"
#include "tests/e2e/pty_terminal.h"

namespace kova::e2e {

// Keys as the terminal sends them in keypad mode.
inline constexpr char KeyUp[] = "\x1bOA";
inline constexpr char KeyDown[] = "\x1bOB";
inline constexpr char KeyRight[] = "\x1bOC";
inline constexpr char KeyLeft[] = "\x1bOD";
inline constexpr char KeyHome[] = "\x1bOH";
inline constexpr char KeyEnd[] = "\x1bOF";
inline constexpr char KeyPageUp[] = "\x1b[5~";
inline constexpr char KeyPageDown[] = "\x1b[6~";
inline constexpr char KeyEnter[] = "\r";
inline constexpr char KeyEscape[] = "\x1b";
inline constexpr char KeyF1[] = "\x1bOP";

// SGR mouse reports, press then release, at a cell counted from 1.
std::string LeftClick(int col, int row);
std::string RightClick(int col, int row);
std::string MiddleClick(int col, int row);

// Where the menu stands and what it lists; the mouse is taken as present, as it is on
// the emulated xterm.
struct MenuLayout {
  int left = 1;
  int top = 1;
  std::string header;
  std::vector<std::string> titles;  // item n shows titles[n - 1]

  int Count() const { return static_cast<int>(titles.size()); }
  int Rows() const { return Count() < 9 ? Count() : 9; }
  int Right() const { return left + 60; }
  int Bottom() const { return top + Rows() + 1; }
  bool Scrolls() const { return Count() > 9; }
  bool Covers(int row, int col) const {
    return row >= top && row <= Bottom() && col >= left && col <= Right();
  }
  int HeaderCol() const;
  int SliderRow(int highlighted) const;
  // "n. Title" cut or padded to the 59 interior columns.
  std::string ItemShown(int n) const;
  // KOVA.DAT for this menu: the position, the image, the header, a welcome text and one
  // line per title.
  std::vector<std::string> IndexLines(const std::string& titleImage) const;
};

// What the window shows at one moment.
struct MenuState {
  MenuState(int firstItem = 1, int highlightedItem = 1, std::string typedText = {})
      : first(firstItem), highlighted(highlightedItem), typed(std::move(typedText)) {}
  int first;          // item in the top item row
  int highlighted;    // item under the bar
  std::string typed;  // type-ahead text in the bottom border, empty for none
};

// Every cell of the window: frame glyphs, header, type-ahead text, scroll corners and
// slider, item texts, and the colours of all of them.
testing::AssertionResult MenuShows(const PtyTerminal& term, const MenuLayout& layout,
                                   const MenuState& state);

// Waits until the window shows `state`, then checks it again once output has paused, so
// a screen passing through that state on its way elsewhere does not count.
testing::AssertionResult WaitForMenu(PtyTerminal& term, const MenuLayout& layout,
                                     const MenuState& state);

// Starts kova (or `binary`, another build of it) on the issue in `dir`, waits for the
// welcome bar with `figure`, then for the menu as it opens.
testing::AssertionResult StartAtMenu(PtyTerminal& term, const IssueDir& dir,
                                     const MenuLayout& layout, const std::string& figure,
                                     const char* binary = nullptr);

}  // namespace kova::e2e
