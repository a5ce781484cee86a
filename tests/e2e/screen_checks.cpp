/*
 * Paints a made-up earlier screen into the emulator before the program runs, then compares what
 * the emulator shows with it or with the program's fixed texts. The same UserScreen must go to the
 * painting and to the later row checks, since it is their only record of what was there. Checks
 * report through AssertionResult, so a test chooses whether a failure stops it. Rows and columns
 * count from 1, while the vectors of UserScreen count from 0.
 */
#include "tests/e2e/screen_checks.h"

#include <algorithm>
#include <cstring>

namespace kova::e2e {

// The lines are plain ASCII, so a line's byte count is also its width in columns, which the
// padding in RowIsUsers relies on.
UserScreen MakeUserScreen(int rows, int cursorRow, int cursorCol) {
  UserScreen user;
  user.cursorRow = cursorRow;
  user.cursorCol = cursorCol;
  for (int r = 1; r <= rows; ++r) {
    // The zero keeps the prefix the same width up to row 99.
    std::string line = (r < 10 ? "user 0" : "user ") + std::to_string(r) + ": ";
    // A different letter run and length on each row.
    const int length = 60 + (r * 7) % 21;
    // Row 1 becomes "user 01: bcd..." at 67 characters. Lengths come out as 60, 67 or 74, so on 80
    // columns no line wraps.
    for (int i = 0; static_cast<int>(line.size()) < length; ++i)
      line += static_cast<char>('a' + (r + i) % 26);
    // The cursor's row holds just the prompt before it.
    if (r == cursorRow)
      line = cursorCol > 1 ? std::string(static_cast<std::size_t>(cursorCol - 2), '>') + " " : "";
    // For cursorCol 5 the line is ">>> ", four characters that end just before the cursor; for
    // column 1 it is empty.
    user.lines.push_back(line);
    user.green.push_back(r % 5 == 3);
  }
  return user;
}

void PaintUserScreen(PtyTerminal& term, const UserScreen& user) {
  for (std::size_t i = 0; i < user.lines.size(); ++i) {
    // Each row is addressed directly, with no newline that could scroll the screen.
    std::string bytes = "\x1b[" + std::to_string(i + 1) + ";1H";
    bytes += user.green[i] ? "\x1b[32m" + user.lines[i] + "\x1b[m" : user.lines[i];
    term.FeedEmulator(bytes);
  }
  // Comes last, because painting the rows moves the cursor.
  term.FeedEmulator("\x1b[" + std::to_string(user.cursorRow) + ";" +
                    std::to_string(user.cursorCol) + "H");
}

// The terminal must be at least as wide as the line, or the unsigned subtraction for the padding
// wraps round. A row outside the user's lines makes at() throw.
testing::AssertionResult RowIsUsers(const PtyTerminal& term, const UserScreen& user, int row) {
  const std::string& line = user.lines.at(static_cast<std::size_t>(row - 1));
  const std::string expected =
      line + std::string(static_cast<std::size_t>(term.Cols()) - line.size(), ' ');
  const std::string shown = term.RowText(row);
  if (shown != expected) {
    return testing::AssertionFailure() << "row " << row << " shows\n  \"" << shown
                                       << "\"\nnot the user's\n  \"" << expected << "\"";
  }
  // ESC [ 32 m sets palette entry 2; the other rows keep the default colour, read as -1.
  const int wantFg = user.green[static_cast<std::size_t>(row - 1)] ? 2 : -1;
  // Colours are compared under the text only; the blanks after it are checked as characters.
  for (int col = 1; col <= static_cast<int>(line.size()); ++col) {
    const Cell cell = term.CellAt(row, col);
    if (cell.fgIndex != wantFg || cell.bgIndex != -1) {
      return testing::AssertionFailure()
             << "row " << row << " col " << col << " has colours " << cell.fgIndex << " on "
             << cell.bgIndex << ", the user's were " << wantFg << " on -1";
    }
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult UserRowsIntact(const PtyTerminal& term, const UserScreen& user,
                                        const std::vector<int>& except) {
  testing::AssertionResult result = testing::AssertionSuccess();
  bool failed = false;
  for (int row = 1; row <= static_cast<int>(user.lines.size()); ++row) {
    if (std::find(except.begin(), except.end(), row) != except.end()) continue;
    if (auto one = RowIsUsers(term, user, row); !one) {
      // The first bad row turns the result into a failure and later ones add their messages, so
      // one run lists them all above a single dump.
      if (!failed) result = testing::AssertionFailure();
      failed = true;
      result << one.message() << "\n";
    }
  }
  if (failed) result << term.Dump();
  return result;
}

std::string TrimmedRow(const PtyTerminal& term, int row) {
  std::string text = term.RowText(row);
  // On a blank row the search gives npos, and npos + 1 is 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string Times(std::string_view text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

testing::AssertionResult CellColours(const PtyTerminal& term, int row, int col, int fg, int bg) {
  const Cell cell = term.CellAt(row, col);
  if (cell.fgIndex == fg && cell.bgIndex == bg) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "cell (" << row << ", " << col << ") is colour " << cell.fgIndex << " on "
         << cell.bgIndex << ", not " << fg << " on " << bg;
}

// Needs at least 80 columns; on a wider terminal those past 80 are not compared.
testing::AssertionResult RowIsBanner(const PtyTerminal& term, int row) {
  const int shownLength = static_cast<int>(std::strlen(BannerShown));
  const std::string expected =
      BannerShown + std::string(static_cast<std::size_t>(term.Cols() - shownLength), ' ');
  const std::string shown = term.RowText(row);
  if (shown.substr(0, 80) != expected.substr(0, 80)) {
    return testing::AssertionFailure() << "row " << row << " shows\n  \"" << shown
                                       << "\"\nnot the banner\n  \"" << expected << "\"";
  }
  for (int col = 1; col <= 80; ++col) {
    const bool highlighted = col <= 4 || col == BannerCreditK;
    const Cell cell = term.CellAt(row, col);
    if (cell.bgIndex != Blue || cell.blink || cell.reverse) {
      return testing::AssertionFailure() << "banner row " << row << " col " << col
                                         << " is not plain on blue (bg " << cell.bgIndex << ")";
    }
    // The fill's blanks show no foreground.
    if (col <= shownLength && cell.fgIndex != (highlighted ? Yellow : White)) {
      return testing::AssertionFailure()
             << "banner row " << row << " col " << col << " ('" << term.Text(row, col, 1)
             << "') has foreground " << cell.fgIndex << ", not " << (highlighted ? Yellow : White);
    }
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult EndsWith(PtyTerminal& term, std::string_view input, int code) {
  term.Send(input);
  // Waiting for the exit also drains the pty, so the modes checked at the end include the
  // program's last output.
  ExitStatus status;
  if (auto r = term.WaitExit(status); !r) return r;
  if (!status.exited) return testing::AssertionFailure() << "killed by signal " << status.signal;
  if (status.code != code)
    return testing::AssertionFailure() << "exit code " << status.code << ", not " << code << "\n"
                                       << term.Dump();
  return TerminalPutBack(term);
}

testing::AssertionResult TerminalPutBack(const PtyTerminal& term) {
  if (term.AltScreen() || !term.CursorVisible() || term.MouseMode() != 0) {
    return testing::AssertionFailure()
           << "terminal not put back: alternate screen " << term.AltScreen() << ", cursor visible "
           << term.CursorVisible() << ", mouse mode " << term.MouseMode() << "\n"
           << term.Dump();
  }
  return testing::AssertionSuccess();
}

// The figure ends at column 80 whatever the terminal's width: "4092k" is looked for from column
// 76.
testing::AssertionResult WaitForWelcomeBar(PtyTerminal& term, const std::string& figure) {
  const int length = static_cast<int>(figure.size());
  const int row = term.Rows();
  return term.WaitFor(
      [&] { return term.AltScreen() && term.Text(row, 81 - length, length) == figure; },
      "the welcome bar with \"" + figure + "\" at the end of row " + std::to_string(row));
}

std::string FreeFigure(int rows, bool titleImage) {
  // With 25 rows the copy is 4000 bytes, and 4190304 / 1024 cuts to 4092; a title image makes it
  // 4088. With 43 rows and no image it is 4089.
  const long copy = std::max(rows, 25) * 160L;
  return std::to_string((4L * 1024 * 1024 - copy - (titleImage ? 4000 : 0)) / 1024) + "k";
}

// An empty titleImage still takes its place in the list, so the entries after it keep their
// positions.
std::vector<std::string> SimpleIndex(const std::string& titleImage, const std::string& welcome) {
  return {"1,14", titleImage, "Contents", welcome, "EDITOR.TXT;From the editor"};
}

}  // namespace kova::e2e
