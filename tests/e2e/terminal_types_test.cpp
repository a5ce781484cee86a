// KOVA under the terminal types users have: names the database lacks stand in for the
// nearest entry it has, terminals it cannot drive are refused before anything is drawn,
// terminals without an alternate screen are left clear under the banner, and NO_COLOR
// draws without colours.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/issue_dir.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_checks.h"

namespace kova::e2e {
namespace {

constexpr int UserCursorRow = 10;

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// All rows' text, trailing blanks dropped, joined: a message that wrapped reads whole.
std::string ScreenText(const PtyTerminal& term) {
  std::string text;
  for (int r = 1; r <= term.Rows(); ++r) text += Trimmed(term.RowText(r));
  return text;
}

// The welcome bar's figure at the end of the bottom row, on the normal screen or not.
testing::AssertionResult WaitForFigure(PtyTerminal& term, const std::string& figure) {
  const int length = static_cast<int>(figure.size());
  const int row = term.Rows();
  return term.WaitFor([&] { return term.Text(row, 81 - length, length) == figure; },
                      "\"" + figure + "\" at the end of row " + std::to_string(row));
}

struct RefusedCase {
  const char* name;
  const char* term;  // null: not set
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedTerminalTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTerminalTest, SaysWhyAndDrawsNothing) {
  const RefusedCase& c = GetParam();
  IssueDir issue;
  issue.WriteIndex(SimpleIndex());
  PtyTerminal term;
  const UserScreen user = MakeUserScreen(25, UserCursorRow, 1);
  PaintUserScreen(term, user);
  term.SetEnv("TERM", c.term);
  term.Start(issue.Path());
  ExitStatus status;
  ASSERT_TRUE(term.WaitExit(status));

  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 1);
  const std::string text = ScreenText(term);
  EXPECT_EQ(text.find(BannerShown), std::string::npos) << term.Dump();
  EXPECT_NE(Trimmed(term.RowText(UserCursorRow)).rfind("kova: ", 0), std::string::npos)
      << term.Dump();
  EXPECT_NE(text.find("TERM=xterm-256color"), std::string::npos) << term.Dump();
  if (c.term != nullptr && *c.term != '\0') {
    EXPECT_NE(text.find(std::string("TERM=") + c.term), std::string::npos) << term.Dump();
  }
  // The message takes the cursor's row and what it wraps onto; the rest is the user's.
  EXPECT_TRUE(UserRowsIntact(term, user, {UserCursorRow, UserCursorRow + 1, UserCursorRow + 2}));
  EXPECT_FALSE(term.AltScreen());
}

INSTANTIATE_TEST_SUITE_P(Types, RefusedTerminalTest,
                         testing::Values(RefusedCase{"Unknown", "nosuchterminal"},
                                         RefusedCase{"Dumb", "dumb"}, RefusedCase{"Empty", ""},
                                         RefusedCase{"Unset", nullptr}),
                         CaseName());

struct StandInCase {
  const char* name;
  const char* term;
};
void PrintTo(const StandInCase& c, std::ostream* os) { *os << c.name; }

class StandInTerminalTest : public testing::TestWithParam<StandInCase> {};

TEST_P(StandInTerminalTest, RunsAsOnTheEntryItStandsFor) {
  IssueDir issue;
  issue.WriteIndex(SimpleIndex());
  PtyTerminal term;
  const UserScreen user = MakeUserScreen(25, UserCursorRow, 1);
  PaintUserScreen(term, user);
  term.SetEnv("TERM", GetParam().term);
  term.Start(issue.Path());
  ASSERT_TRUE(WaitForWelcomeBar(term, FreeNoTitle));
  // In the 256 colours of the entry that stands in.
  EXPECT_EQ(term.CellAt(25, 1).bgIndex, Blue) << term.Dump();
  term.Send("\x1b");
  ExitStatus status;
  ASSERT_TRUE(term.WaitExit(status));

  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0);
  EXPECT_TRUE(TerminalPutBack(term));
  // Nothing on the user's screen tells of the stand-in.
  EXPECT_TRUE(RowIsBanner(term, UserCursorRow - 1)) << term.Dump();
  EXPECT_TRUE(UserRowsIntact(term, user, {UserCursorRow - 1}));
}

INSTANTIATE_TEST_SUITE_P(Types, StandInTerminalTest,
                         testing::Values(StandInCase{"XtermVariant", "xterm-nosuchvariant"},
                                         StandInCase{"Kitty", "xterm-kitty"},
                                         StandInCase{"Foot", "foot"},
                                         StandInCase{"Alacritty", "alacritty"},
                                         StandInCase{"St", "st-256color"},
                                         StandInCase{"ScreenOverAnEmulator", "screen.nosuchouter"},
                                         StandInCase{"TmuxVariant", "tmux-nosuchvariant"}),
                         CaseName());

// How a run on a terminal without an alternate screen ends.
enum class Ending { Escape, MissingIndex, ShortTitleImage, Terminate };

struct NoAlternateCase {
  const char* name;
  const char* term;
  Ending ending;
  int code;
  std::vector<std::string> console;  // the lines under the banner, from their start
  int rows = 25;                     // the terminal's height
};
void PrintTo(const NoAlternateCase& c, std::ostream* os) { *os << c.name; }

class NoAlternateScreenTest : public testing::TestWithParam<NoAlternateCase> {};

TEST_P(NoAlternateScreenTest, LeavesTheBannerOnTopAndTheConsoleTextUnderIt) {
  const NoAlternateCase& c = GetParam();
  IssueDir issue;
  // Title art that would show wherever the screen was not cleared.
  const std::string art = Times("X\x1F", 2000);
  if (c.ending == Ending::ShortTitleImage) {
    issue.WriteIndex(SimpleIndex("TITLE.BIN"));
    issue.WriteFile("TITLE.BIN", art.substr(0, 3999));
  } else if (c.ending != Ending::MissingIndex) {
    issue.WriteIndex(SimpleIndex("TITLE.BIN"));
    issue.WriteFile("TITLE.BIN", art);
  }
  PtyTerminal term(80, c.rows);
  PaintUserScreen(term, MakeUserScreen(c.rows, UserCursorRow, 1));
  term.SetEnv("TERM", c.term);
  term.Start(issue.Path());
  if (c.ending == Ending::Escape || c.ending == Ending::Terminate) {
    ASSERT_TRUE(WaitForFigure(term, FreeFigure(c.rows, true)));
    ASSERT_NE(term.RowText(1).find("XXXX"), std::string::npos) << "no title art\n" << term.Dump();
    if (c.ending == Ending::Escape) term.Send("\x1b");
    if (c.ending == Ending::Terminate) term.Signal(SIGTERM);
  }
  ExitStatus status;
  ASSERT_TRUE(term.WaitExit(status));

  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, c.code);
  EXPECT_EQ(Trimmed(term.RowText(1)), Trimmed(BannerShown)) << term.Dump();
  // The console text under it, and nothing else: neither the title art nor the user's
  // lines it was drawn over.
  std::string wrongRows;
  for (int r = 2; r <= term.Rows(); ++r) {
    const std::size_t line = static_cast<std::size_t>(r - 2);
    const std::string shown = Trimmed(term.RowText(r));
    const bool right =
        line < c.console.size() ? shown.rfind(c.console[line], 0) == 0 : shown.empty();
    if (!right) wrongRows += " " + std::to_string(r);
  }
  EXPECT_EQ(wrongRows, "") << term.Dump();
  EXPECT_EQ(term.CursorRow(), 2 + static_cast<int>(c.console.size())) << term.Dump();
  EXPECT_EQ(term.CursorCol(), 1) << term.Dump();
  EXPECT_TRUE(term.CursorVisible());
  EXPECT_EQ(term.MouseMode(), 0);
}

const std::vector<std::string> MissingIndexLines = {
    "The required data file, KOVA.DAT, could not be found.",
    "Make sure that it was included in the distribution archive,",
    "and that it is in the same directory as this EXE."};

INSTANTIATE_TEST_SUITE_P(
    Endings, NoAlternateScreenTest,
    testing::Values(
        NoAlternateCase{"ConsoleEscape", "linux", Ending::Escape, 0, {}},
        NoAlternateCase{"Vt100Escape", "vt100", Ending::Escape, 0, {}},
        NoAlternateCase{"Vt220MissingIndex", "vt220", Ending::MissingIndex, 5, MissingIndexLines},
        NoAlternateCase{"ConsoleRuntimeError",
                        "linux",
                        Ending::ShortTitleImage,
                        100,
                        {"Runtime error 100 at "}},
        NoAlternateCase{"ConsoleTerminated", "linux", Ending::Terminate, 128 + SIGTERM, {}},
        // The text screen lower and taller than the 25 rows the banner is kept in.
        NoAlternateCase{"Vt220EscapeOn24Rows", "vt220", Ending::Escape, 0, {}, 24},
        NoAlternateCase{"ConsoleEscapeOn50Rows", "linux", Ending::Escape, 0, {}, 50}),
    CaseName());

// Under a locale without UTF-8 every glyph of a title image holding all 256 bytes reads as
// an ASCII stand-in or the terminal's line drawing; only a question mark shows as one.
TEST(NoUtf8LocaleTest, EveryGlyphHasAStandIn) {
  IssueDir issue;
  issue.WriteIndex(SimpleIndex("TITLE.BIN"));
  std::string image;
  for (int i = 0; i < 2000; ++i) {
    image += static_cast<char>(i % 256);
    image += '\x07';
  }
  issue.WriteFile("TITLE.BIN", image);
  PtyTerminal term;
  term.SetEnv("LANG", "C");
  term.SetEnv("LC_ALL", "C");
  term.Start(issue.Path());
  ASSERT_TRUE(WaitForWelcomeBar(term, FreeWithTitle));

  // Rows 1 to 12 are clear of the menu: 960 cells, every byte at least three times.
  std::string wrong;
  for (int r = 1; r <= 12; ++r) {
    for (int col = 1; col <= 80; ++col) {
      const int byte = ((r - 1) * 80 + col - 1) % 256;
      const char32_t ch = term.CellAt(r, col).ch;
      const bool questionMark = byte == '?' || byte == 0xA8;
      // Line drawing comes back from the emulator as box-drawing and block characters.
      const bool readable = (ch > U' ' && ch < 0x7F && ch != U'?') ||
                            (ch >= 0x2500 && ch <= 0x25FF) || ch == U'\u00B7' ||
                            (ch == U' ' && (byte == 0x00 || byte == 0x20 || byte == 0xFF));
      if (questionMark ? ch != U'?' : !readable) {
        char what[32];
        std::snprintf(what, sizeof what, " %02X->U+%04X", byte, static_cast<unsigned>(ch));
        wrong += what;
      }
    }
  }
  EXPECT_EQ(wrong, "") << term.Dump();
}

struct NoColourCase {
  const char* name;
  const char* value;  // of NO_COLOR
  bool colours;       // whether the screen is in colour
};
void PrintTo(const NoColourCase& c, std::ostream* os) { *os << c.name; }

class NoColourTest : public testing::TestWithParam<NoColourCase> {};

TEST_P(NoColourTest, DrawsInBoldAndReverseAlone) {
  const NoColourCase& c = GetParam();
  IssueDir issue;
  issue.WriteIndex(SimpleIndex());
  PtyTerminal term;
  PaintUserScreen(term, MakeUserScreen(25, UserCursorRow, 1));
  term.SetEnv("NO_COLOR", c.value);
  term.Start(issue.Path());
  ASSERT_TRUE(WaitForWelcomeBar(term, FreeNoTitle));

  int coloured = 0;
  for (int r = 1; r <= 25; ++r) {
    for (int col = 1; col <= 80; ++col) {
      const Cell cell = term.CellAt(r, col);
      if (cell.fgIndex != -1 || cell.bgIndex != -1) ++coloured;
    }
  }
  if (c.colours) {
    EXPECT_GT(coloured, 0);
    EXPECT_EQ(term.CellAt(25, 1).bgIndex, Blue) << term.Dump();
  } else {
    EXPECT_EQ(coloured, 0) << term.Dump();
    // The welcome bar, white on blue: bright, on a bar.
    const Cell bar = term.CellAt(25, 2);
    EXPECT_TRUE(bar.bold && bar.reverse) << term.Dump();
    // The blank screen behind the menu, light grey on black: plain.
    const Cell blank = term.CellAt(1, 1);
    EXPECT_FALSE(blank.bold || blank.reverse) << term.Dump();
  }
  term.Send("\x1b");
  ExitStatus status;
  ASSERT_TRUE(term.WaitExit(status));
  EXPECT_EQ(status.code, 0);
  const Cell banner = term.CellAt(UserCursorRow - 1, 1);
  EXPECT_EQ(banner.bgIndex == -1, !c.colours) << term.Dump();
  EXPECT_EQ(banner.reverse, !c.colours) << term.Dump();
}

INSTANTIATE_TEST_SUITE_P(Values, NoColourTest,
                         testing::Values(NoColourCase{"Set", "1", false},
                                         NoColourCase{"Empty", "", true},
                                         NoColourCase{"Unset", nullptr, true}),
                         CaseName());

// The first SGR sequence in `bytes` that sets a colour by palette number (30-37, 40-47,
// 90-97, 100-107, 38;5;N or 48;5;N), without its ESC; empty when there is none.
std::string PaletteColourSent(const std::string& bytes) {
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 1)) {
    const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || bytes[end] != 'm') continue;
    std::vector<int> params{0};
    for (std::size_t k = at + 2; k < end; ++k) {
      if (bytes[k] == ';') {
        params.push_back(0);
      } else {
        params.back() = params.back() * 10 + (bytes[k] - '0');
      }
    }
    for (std::size_t k = 0; k < params.size(); ++k) {
      const int v = params[k];
      if ((v == 38 || v == 48) && k + 1 < params.size()) {
        if (params[k + 1] == 5) return bytes.substr(at + 1, end - at);
        if (params[k + 1] == 2) k += 4;  // the red, green and blue after it
        continue;
      }
      if ((v >= 30 && v <= 37) || (v >= 40 && v <= 47) || (v >= 90 && v <= 97) ||
          (v >= 100 && v <= 107))
        return bytes.substr(at + 1, end - at);
    }
  }
  return "";
}

// A direct-colour terminal, whose setaf and setab take 0xRRGGBB and (as some entries do)
// read a value below 256 as a palette number: everything, the banner left behind too, is
// drawn in the VGA colours themselves, none through the palette.
TEST(DirectColourTest, DrawsTheVgaColoursThemselves) {
  IssueDir issue;
  issue.WriteIndex(SimpleIndex());
  IssueDir database;  // a scratch directory for the compiled entry
  database.WriteFile(
      "kova-direct.src",
      "kova-direct|direct colours and 256 palette colours,\n"
      "\tRGB, colors#0x1000000, pairs#0x10000,\n"
      "\tsetaf=\\E[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e%?%p1%{256}%<%t38;5;%p1%d"
      "%e38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%d%;%;m,\n"
      "\tsetab=\\E[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e%?%p1%{256}%<%t48;5;%p1%d"
      "%e48;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%d%;%;m,\n"
      "\tuse=xterm-256color,\n");
  const std::string dir = database.Path().string();
  const std::string tic = "tic -x -o '" + dir + "' '" + dir + "/kova-direct.src' >/dev/null 2>&1";
  ASSERT_EQ(std::system(tic.c_str()), 0) << tic;

  PtyTerminal term;
  PaintUserScreen(term, MakeUserScreen(25, UserCursorRow, 1));
  term.SetEnv("TERMINFO", dir.c_str());
  term.SetEnv("TERM", "kova-direct");
  term.Start(issue.Path());
  ASSERT_TRUE(WaitForWelcomeBar(term, FreeNoTitle));
  const Rgb blue{0x00, 0x01, 0xAA}, lightGrey{0xAA, 0xAA, 0xAA}, white{0xFF, 0xFF, 0xFF},
      black{0x00, 0x01, 0x00};
  // The "t" of "Welcome to" on the bar, and the blank screen behind the menu.
  const Cell bar = term.CellAt(25, 9), blank = term.CellAt(1, 1);
  EXPECT_TRUE(bar.bg == blue && bar.fg == white && bar.bgIndex == -1) << term.Dump();
  EXPECT_TRUE(blank.bg == black && blank.fg == lightGrey && blank.fgIndex == -1) << term.Dump();
  term.Send("\x1b");
  ExitStatus status;
  ASSERT_TRUE(term.WaitExit(status));
  EXPECT_EQ(status.code, 0);
  const Cell banner = term.CellAt(UserCursorRow - 1, 1);
  EXPECT_TRUE(banner.bg == blue && banner.bgIndex == -1) << term.Dump();
  EXPECT_EQ(PaletteColourSent(term.Transcript()), "");
}

}  // namespace
}  // namespace kova::e2e
