// Outside a UTF-8 locale box drawing and shades come from the terminal's line-drawing set.
// Entries that shift to it with SO / SI hold it as G1, which the emulators and multiplexers
// start as plain ASCII: the frames must still read as lines, not as the letters that
// stand for them ("lqqqk", "x", "aaa").
#include <cstdio>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/issue_dir.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_checks.h"

namespace kova::e2e {
namespace {

struct Glyph {
  char byte;       // in the title image
  char32_t shown;  // what the terminal must show for it
};

// The shades and the box pieces of every kind; the line-drawing set has one shade.
const Glyph Glyphs[] = {
    {'\xB0', U'\u2592'}, {'\xB1', U'\u2592'}, {'\xB2', U'\u2592'}, {'\xDA', U'\u250C'},
    {'\xC4', U'\u2500'}, {'\xC2', U'\u252C'}, {'\xBF', U'\u2510'}, {'\xB3', U'\u2502'},
    {'\xC3', U'\u251C'}, {'\xC5', U'\u253C'}, {'\xB4', U'\u2524'}, {'\xC0', U'\u2514'},
    {'\xC1', U'\u2534'}, {'\xD9', U'\u2518'}, {'\xCD', U'\u2500'}, {'\xBA', U'\u2502'},
};

// The menu's frame as the index places it (rows 14 to 16, columns 1 to 61).
struct FrameCell {
  int row, col;
  char32_t shown;
};
const FrameCell Frame[] = {{14, 1, U'\u250C'},  {14, 3, U'\u2500'},  {14, 61, U'\u2510'},
                           {15, 1, U'\u2502'},  {15, 61, U'\u2502'}, {16, 1, U'\u2514'},
                           {16, 30, U'\u2500'}, {16, 61, U'\u2518'}};

struct EntryCase {
  const char* name;
  const char* term;
};
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class LineDrawingTest : public testing::TestWithParam<EntryCase> {};

// The first few cells that show another glyph than they should, and how many do.
class WrongCells {
 public:
  void Check(int row, int col, char32_t shown, char32_t want) {
    if (shown == want) return;
    if (++count_ > 8) return;
    char what[64];
    std::snprintf(what, sizeof what, " (%d,%d) U+%04X not U+%04X", row, col,
                  static_cast<unsigned>(shown), static_cast<unsigned>(want));
    text_ += what;
  }
  std::string Text() const {
    return count_ == 0 ? ""
                       : std::to_string(count_) + " cells:" + text_ + (count_ > 8 ? " ..." : "");
  }

 private:
  int count_ = 0;
  std::string text_;
};

TEST_P(LineDrawingTest, FramesAndShadesReadAsLines) {
  IssueDir issue;
  issue.WriteIndex(SimpleIndex("TITLE.BIN"));
  // The glyphs along the top row of the title image, the rest blank.
  std::string image;
  for (int col = 0; col < 80; ++col) {
    image += Glyphs[static_cast<std::size_t>(col) % std::size(Glyphs)].byte;
    image += '\x07';
  }
  image += Times(" \x07", 80 * 24);
  issue.WriteFile("TITLE.BIN", image);
  PtyTerminal term;
  term.SetEnv("LANG", "C");
  term.SetEnv("LC_ALL", "C");
  term.SetEnv("TERM", GetParam().term);
  term.Start(issue.Path());
  const std::string figure = FreeWithTitle;
  ASSERT_TRUE(term.WaitFor([&] { return term.Text(25, 81 - 5, 5) == figure; }, "the welcome bar"));
  ASSERT_TRUE(term.WaitFor([&] { return term.CellAt(16, 1).ch != U' '; }, "the menu"));

  WrongCells wrong;
  for (int col = 1; col <= 80; ++col) {
    const char32_t want = Glyphs[static_cast<std::size_t>(col - 1) % std::size(Glyphs)].shown;
    wrong.Check(1, col, term.CellAt(1, col).ch, want);
  }
  for (const FrameCell& cell : Frame)
    wrong.Check(cell.row, cell.col, term.CellAt(cell.row, cell.col).ch, cell.shown);
  EXPECT_EQ(wrong.Text(), "") << term.Dump();
  EXPECT_TRUE(EndsWith(term, "\x1b", 0));
}

// Those that shift with SO / SI (their line drawing needs G1 designated), and two that
// designate it into G0 as they shift.
INSTANTIATE_TEST_SUITE_P(Entries, LineDrawingTest,
                         testing::Values(EntryCase{"Vt100", "vt100"}, EntryCase{"Screen", "screen"},
                                         EntryCase{"Screen256", "screen-256color"},
                                         EntryCase{"Tmux256", "tmux-256color"},
                                         EntryCase{"Console", "linux"}, EntryCase{"Vt220", "vt220"},
                                         EntryCase{"Xterm256", "xterm-256color"}),
                         CaseName());

}  // namespace
}  // namespace kova::e2e
