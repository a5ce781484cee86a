// What the end-to-end tests share: the user's screen put up before the program starts,
// the program's fixed texts and colours, and checks over the emulator's screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/issue_dir.h"
#include "tests/e2e/pty_terminal.h"

namespace kova::e2e {

// The 256-colour palette entries the program shows the PC colours with.
inline constexpr int Black = 16;
inline constexpr int Blue = 19;
inline constexpr int Brown = 130;
inline constexpr int LightGrey = 145;
inline constexpr int Yellow = 227;
inline constexpr int White = 231;

// The banner as shown: "KOVA" and the "K" of the credit highlighted.
inline constexpr char BannerShown[] =
    "KOVA Newsletter Viewer v1.0 | Written by the KOVA developers";
inline constexpr int BannerCreditK = 46;

// Free memory on the welcome bar: the 4 MiB heap, less one 4000-byte block for the copy
// of the user's screen, and one more when a title image is loaded.
inline constexpr char FreeNoTitle[] = "4092k";
inline constexpr char FreeWithTitle[] = "4088k";
// The same on a screen of `rows` rows, whose copy of the user's screen holds that many rows
// (25 at the least).
std::string FreeFigure(int rows, bool titleImage);

// Lines already on the terminal when the program starts. Each row's text is distinct,
// so a lost, moved or repainted row shows; some rows are in green. The cursor's row
// holds only a prompt up to the cursor, as after a command was typed.
struct UserScreen {
  std::vector<std::string> lines;  // index 0 is row 1
  std::vector<bool> green;
  int cursorRow = 1;
  int cursorCol = 1;
};
UserScreen MakeUserScreen(int rows, int cursorRow, int cursorCol);
void PaintUserScreen(PtyTerminal& term, const UserScreen& user);

// The row holds the user's line in its colours.
testing::AssertionResult RowIsUsers(const PtyTerminal& term, const UserScreen& user, int row);
// Every row but those in `except` holds the user's line.
testing::AssertionResult UserRowsIntact(const PtyTerminal& term, const UserScreen& user,
                                        const std::vector<int>& except);
// The row holds the banner bar in its colours, across all 80 columns.
testing::AssertionResult RowIsBanner(const PtyTerminal& term, int row);
// Normal screen, cursor visible, mouse reports off.
testing::AssertionResult TerminalPutBack(const PtyTerminal& term);
// Sends `input`, then the program ends by exit with `code` and the terminal is put back.
testing::AssertionResult EndsWith(PtyTerminal& term, std::string_view input, int code);

// Row `row`'s text without the blanks that end it.
std::string TrimmedRow(const PtyTerminal& term, int row);

// `text` `n` times over: a key pressed again and again, a run of fill glyphs.
std::string Times(std::string_view text, int n);

// Names each case of a table after its `name`, in test names and messages.
struct CaseName {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& test) const {
    return test.param.name;
  }
};

// Foreground and background palette entries of one cell.
testing::AssertionResult CellColours(const PtyTerminal& term, int row, int col, int fg, int bg);

// The program's text screen is up: the alternate screen with the welcome bar's figure at
// the end of the bottom row.
testing::AssertionResult WaitForWelcomeBar(PtyTerminal& term, const std::string& figure);

// A small index: the menu below row 13 (clear of the cells the tests read), the given
// title image, one article.
std::vector<std::string> SimpleIndex(const std::string& titleImage = "",
                                     const std::string& welcome = "^Welcome to ~issue 3");

// kova started on a simple index over a user's screen with the cursor at (row, col),
// waiting in its menu for what the test does next.
class WaitingProgramTest : public testing::Test {
 protected:
  WaitingProgramTest(int cursorRow, int cursorCol)
      : user(MakeUserScreen(25, cursorRow, cursorCol)) {}
  void SetUp() override {
    issue.WriteIndex(SimpleIndex());
    PaintUserScreen(term, user);
    term.Start(issue.Path());
    ASSERT_TRUE(WaitForWelcomeBar(term, FreeNoTitle));
  }

  UserScreen user;
  IssueDir issue;
  PtyTerminal term;
};

}  // namespace kova::e2e
