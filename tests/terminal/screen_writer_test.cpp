// The screen writer's output played into a real terminal emulator (libvterm): after every
// update the emulator must show the video memory cell for cell, whatever changed.
#include "platform/terminal/screen_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/colour_map.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminal_glyphs.h"
#include "platform/video.h"

namespace kova::platform::terminal {
namespace {

class Emulator {
 public:
  Emulator(int rows, int cols) : rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
    // G1 plain ASCII, as terminals start: the line-drawing set is the writer's to enable.
    Play("\x1b)B");
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Play(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  VTerm* Raw() const { return vt_; }

  VTermScreenCell CellAt(int row, int col) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
    return c;
  }

  // The first cell that does not show `video` as the writer draws it on 256 colours.
  testing::AssertionResult Shows(const std::uint8_t* video) const {
    for (int r = 1; r <= rows_ && r <= TextRows; ++r) {
      for (int c = 1; c <= cols_ && c <= ScreenColumns; ++c) {
        const auto off = static_cast<std::size_t>(CellOffset(r, c));
        const VTermScreenCell cell = CellAt(r, c);
        const char32_t shown = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
        const TerminalColours want = MapAttribute(video[off + 1], ColourDepth::TwoFiftySix);
        const bool colours = VTERM_COLOR_IS_INDEXED(&cell.fg) && VTERM_COLOR_IS_INDEXED(&cell.bg) &&
                             cell.fg.indexed.idx == want.foreground &&
                             cell.bg.indexed.idx == want.background;
        if (shown != Cp437ToUnicode(video[off]) || !colours ||
            (cell.attrs.blink != 0) != want.blink) {
          return testing::AssertionFailure()
                 << "row " << r << " col " << c << ": byte 0x" << std::hex << int(video[off])
                 << " attr 0x" << int(video[off + 1]) << " shows U+" << unsigned(shown) << std::dec
                 << " in " << int(cell.fg.indexed.idx) << " on " << int(cell.bg.indexed.idx);
        }
      }
    }
    return testing::AssertionSuccess();
  }

 private:
  int rows_, cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

class ScreenWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TERM", "xterm-256color", 1);
    ASSERT_TRUE(terminal::SetUp(STDERR_FILENO)) << "no xterm-256color in the terminal database";
    writer.Reset(ReadTermCaps(), ColourDepth::TwoFiftySix, true);
    for (std::size_t i = 0; i < ScreenImageBytes; i += 2) {
      video[i] = ' ';
      video[i + 1] = 0x07;
    }
    Begin();
  }
  void Begin() {
    std::string out;
    writer.Begin(25, 80, out);
    emulator.Play(out);
  }
  // One update; the bytes it wrote.
  std::string Update() {
    std::string out;
    writer.Update(video, cursor, out);
    emulator.Play(out);
    return out;
  }
  void Row(int row, const std::string& text, std::uint8_t attr) {
    for (int c = 1; c <= ScreenColumns; ++c) {
      const auto off = static_cast<std::size_t>(CellOffset(row, c));
      video[off] = c <= static_cast<int>(text.size())
                       ? static_cast<std::uint8_t>(text[static_cast<std::size_t>(c - 1)])
                       : ' ';
      video[off + 1] = attr;
    }
  }
  // The rows 1-24 of an article at `top`: line n is "Line n" and some words, in colours
  // that change from line to line.
  void Page(int top) {
    for (int r = 1; r <= 24; ++r) {
      const int n = top + r;
      Row(r, "Line " + std::to_string(n) + std::string(static_cast<std::size_t>(n % 37), 'x'),
          static_cast<std::uint8_t>(n % 5 == 0 ? 0x1E : 0x07));
    }
    Row(25, "Line " + std::to_string(top + 1) + " of 1000", 0x1F);
  }

  ScreenWriter writer;
  Emulator emulator{25, 80};
  std::uint8_t video[ScreenImageBytes]{};
  CursorState cursor{1, 1, CursorShape::Hidden};
};

TEST_F(ScreenWriterTest, FirstUpdatePaintsEveryCellAndASecondWritesNothing) {
  for (std::size_t i = 0; i < ScreenImageBytes; i += 2) {
    video[i] = static_cast<std::uint8_t>(i / 2 % 256);
    video[i + 1] = static_cast<std::uint8_t>(i / 2 * 7 % 256);
  }
  Update();
  EXPECT_TRUE(emulator.Shows(video));
  EXPECT_EQ(Update(), "") << "nothing changed, nothing written";
}

TEST_F(ScreenWriterTest, ScrollsFoundWhereverTheTextRowsMoved) {
  Page(0);
  Update();
  // One line down, one up, a page, and jumps by other amounts, each checked on screen.
  for (int top : {1, 0, 24, 48, 47, 45, 60, 40, 41, 300, 299}) {
    Page(top);
    const std::string bytes = Update();
    ASSERT_TRUE(emulator.Shows(video)) << "at top line " << top;
  }
  // A line down repaints one row, not the page.
  Page(301);
  EXPECT_LT(Update().size(), 160u);
  EXPECT_TRUE(emulator.Shows(video));
}

// A list of titles that scrolls in a window on rows 2-10, the rest of the screen still.
TEST_F(ScreenWriterTest, AListScrollingInAWindowScrollsThoseRowsAlone) {
  const char* const titles[] = {"From the editor's desk",
                                "News, notes and rumours",
                                "Modem corner at 2400 baud",
                                "Review: three text editors",
                                "Dates, meetings and events",
                                "Tips and shortcuts",
                                "Swap shop: for sale, wanted",
                                "Puzzle page",
                                "New members and thanks",
                                "The club handbook",
                                "Letters to the editor",
                                "Forty years of the club",
                                "Getting started",
                                "Making an issue of your own"};
  auto window = [&](int first) {
    for (int r = 2; r <= 10; ++r) {
      const int item = first + r - 2;
      Row(r, "|" + std::to_string(item) + ". " + titles[item - 1] + "|",
          static_cast<std::uint8_t>(r == 10 ? 0x1F : 0x07));
    }
  };
  Row(1, "+------------------ Contents ------------------+", 0x07);
  Row(25, "Welcome", 0x1F);
  window(1);
  Update();
  // A scroll region set: ESC [ top ; bottom r.
  const auto setsRegion = [](const std::string& bytes) {
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 1)) {
      const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
      if (end != std::string::npos && bytes[end] == 'r') return true;
    }
    return false;
  };
  int previous = 1;
  for (int first : {2, 3, 4, 3, 2}) {
    window(first);
    const std::string bytes = Update();
    ASSERT_TRUE(emulator.Shows(video)) << "first item " << first;
    // The highlighted row, the row brought in and the region set; not nine rows.
    EXPECT_LT(bytes.size(), 150u) << "first item " << first << ": "
                                  << ::testing::PrintToString(bytes);
    // The window's region stays set from one move to the next.
    if (first != 2 && first > previous) {
      EXPECT_FALSE(setsRegion(bytes)) << "first item " << first;
    }
    previous = first;
  }
  // The whole text area scrolling after the window did: the layout's region again.
  Page(0);
  Update();
  Page(1);
  Update();
  EXPECT_TRUE(emulator.Shows(video));
  window(1);
  Update();
  window(2);
  Update();
  EXPECT_TRUE(emulator.Shows(video));
}

// A page on over rows that were longer: scrolled out first, no row's tail is erased.
TEST_F(ScreenWriterTest, APageOnScrollsOutAndErasesNoTail) {
  const auto page = [&](int top, std::size_t length) {
    for (int r = 1; r <= 24; ++r)
      Row(r, std::string(length, static_cast<char>('a' + (top + r) % 26)), 0x07);
    Row(25, "Line " + std::to_string(top + 1) + " of 1000", 0x1F);
  };
  page(0, 40);
  Update();
  page(24, 10);
  const std::string bytes = Update();
  EXPECT_TRUE(emulator.Shows(video));
  EXPECT_EQ(bytes.find("\x1b[K"), std::string::npos) << ::testing::PrintToString(bytes);
  EXPECT_NE(bytes.find("\x1b[24S"), std::string::npos) << ::testing::PrintToString(bytes);
}

TEST_F(ScreenWriterTest, ChangedCellsOnlyAndTheColoursAlreadyInForce) {
  Page(0);
  Update();
  // The position digit alone: a move and one character, the colours already in force.
  Row(25, "Line 2 of 1000", 0x1F);
  const std::string bytes = Update();
  EXPECT_TRUE(emulator.Shows(video));
  EXPECT_LE(bytes.size(), 12u) << bytes;
}

TEST_F(ScreenWriterTest, RandomChangesAlwaysEndInTheVideoMemory) {
  std::mt19937 random(7);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 400; ++step) {
    switch (pick(4)) {
      case 0:  // a few cells
        for (int i = pick(10); i >= 0; --i) {
          const auto off = static_cast<std::size_t>(CellOffset(1 + pick(25), 1 + pick(80)));
          video[off] = static_cast<std::uint8_t>(pick(256));
          video[off + 1] = static_cast<std::uint8_t>(pick(256));
        }
        break;
      case 1:  // a blank tail in one colour
        Row(1 + pick(25), std::string(static_cast<std::size_t>(pick(80)), 'y'),
            static_cast<std::uint8_t>(pick(128)));
        break;
      case 2:  // the text rows move
        Page(pick(50));
        break;
      case 3:  // the cursor
        cursor = {1 + pick(25), 1 + pick(80), static_cast<CursorShape>(pick(3))};
        break;
    }
    Update();
    ASSERT_TRUE(emulator.Shows(video)) << "step " << step;
  }
}

// A writer handed the console's frames composes only the rows written since the last, and
// follows the console's shifts; it must write exactly what one composing every row writes
// from the same video, and the terminal must show the video after every update. Each
// update is made after a few steps: P a page, D or U a line down or up (the rows shifted,
// the new one written), W a shift of a window of rows, X a row written then shifted, M the
// message line, R the console reset, A a page of rows alike but every twelfth (moved a
// line, such a page is cheaper written in place than scrolled), K a line down written over
// every row but the twelfth, without a shift.
TEST(ScreenWriterFrames, OnlyTheRowsWrittenAreComposedAndTheBytesAreTheSame) {
  ::setenv("TERM", "xterm-256color", 1);
  ASSERT_TRUE(terminal::SetUp(STDERR_FILENO)) << "no xterm-256color in the terminal database";
  const struct {
    const char* name;
    std::vector<std::string> updates;
  } cases[] = {
      {"lines down and up", {"P", "D", "D", "U", "D", "", "U", "U"}},
      {"several lines before one update", {"P", "DD", "UUU", "DDDDDD", "D"}},
      {"a window and a row written before its shift", {"P", "W", "D", "X", "XD", "WW"}},
      {"the message line alone, then a new page", {"P", "M", "DM", "P", "D"}},
      {"a reset console", {"P", "D", "R", "D", "PD"}},
      {"rows alike, not scrolled", {"A", "D", "D", "U", "DD"}},
      {"a scroll the console did not make", {"P", "K", "D", "K"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Console console;
    console.Reset(1, 1, true, 25);
    ScreenWriter byFrame, whole;
    Emulator frameTerm(25, 80), wholeTerm(25, 80);
    std::string out;
    for (auto [writer, term] : {std::pair{&byFrame, &frameTerm}, std::pair{&whole, &wholeTerm}}) {
      writer->Reset(ReadTermCaps(), ColourDepth::TwoFiftySix, true);
      out.clear();
      writer->Begin(25, 80, out);
      term->Play(out);
    }
    int top = 0;
    bool alike = false;
    const auto line = [&console, &alike](int row, int n) {
      const std::string text =
          alike ? std::string(79, 'a') + (n % 12 == 0 ? "x" : "a")
                : "Line " + std::to_string(n) + std::string(static_cast<std::size_t>(n % 37), 'x');
      console.WriteAt(text, row, 1, static_cast<std::uint8_t>(!alike && n % 5 == 0 ? 0x1E : 0x07));
      console.FillAt(static_cast<std::uint16_t>(80 - text.size()), ' ', row,
                     static_cast<int>(text.size()) + 1, n % 3 == 0 ? 0x40 : 0x07);
    };
    const auto bar = [&] {
      console.WriteAt("Line " + std::to_string(top + 1) + " of 1000   ", 25, 1, 0x1F);
    };
    const CursorState cursor{25, 1, CursorShape::Hidden};
    for (std::size_t u = 0; u < c.updates.size(); ++u) {
      for (const char step : c.updates[u]) {
        switch (step) {
          case 'A':
          case 'P':
            alike = step == 'A';
            top += 30;
            for (int r = 1; r <= 24; ++r) line(r, top + r);
            bar();
            break;
          case 'D':
            console.ShiftRows(1, 24, 1);
            line(24, ++top + 24);
            bar();
            break;
          case 'U':
            console.ShiftRows(1, 24, -1);
            line(1, top--);
            bar();
            break;
          case 'W':
            console.ShiftRows(5, 10, 2);
            line(9, 900 + top);
            line(10, 901 + top);
            break;
          case 'X':
            line(3, 700 + top);
            console.ShiftRows(1, 24, -1);
            line(1, 800 + top);
            break;
          case 'K':
            ++top;
            for (int r = 1; r <= 24; ++r)
              if (r != 12) line(r, top + r);
            bar();
            break;
          case 'M': console.WriteAt("A message", 25, 40, 0x4F); break;
          case 'R': console.Reset(1, 1, true, 25); break;
        }
      }
      const Frame frame = console.View();
      std::string fromFrame, fromVideo;
      byFrame.Update(frame, cursor, fromFrame);
      whole.Update(frame.cells.data(), frame.rows, cursor, fromVideo);
      frameTerm.Play(fromFrame);
      EXPECT_EQ(fromFrame, fromVideo) << "update " << u;
      EXPECT_TRUE(frameTerm.Shows(frame.cells.data())) << "update " << u;
    }
  }
}

// ---- the screen on terminals of other sizes

struct LayoutCase {
  const char* name;
  int rows, cols;  // the terminal
  int screenRows;  // the screen's height the update is given
  bool notice;     // the small-terminal notice stands on the top row
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class ScreenWriterLayout : public ::testing::TestWithParam<LayoutCase> {
 protected:
  void SetUp() override {
    ::setenv("TERM", "xterm-256color", 1);
    ASSERT_TRUE(terminal::SetUp(STDERR_FILENO));
    writer.Reset(ReadTermCaps(), ColourDepth::TwoFiftySix, true);
  }
  // A screen of `rows` rows: row r reads "Row r" and a run of letters, the bottom row is
  // the message line.
  void Screen(int rows, int shift) {
    video.assign(static_cast<std::size_t>(rows) * RowBytes, 0);
    for (int r = 1; r <= rows; ++r) {
      std::string text = r == rows ? " Message line" : "Row " + std::to_string(r + shift) + " ";
      text.append(static_cast<std::size_t>((r + shift) % 30),
                  static_cast<char>('a' + (r + shift) % 26));
      for (int c = 1; c <= ScreenColumns; ++c) {
        const std::size_t off =
            static_cast<std::size_t>(r - 1) * RowBytes + static_cast<std::size_t>(c - 1) * 2;
        video[off] = c <= static_cast<int>(text.size())
                         ? static_cast<std::uint8_t>(text[static_cast<std::size_t>(c - 1)])
                         : ' ';
        video[off + 1] = r == rows ? 0x1F : 0x07;
      }
    }
  }
  static std::string Shown(const Emulator& e, int row, int cols) {
    std::string text;
    for (int c = 1; c <= cols; ++c) {
      const std::uint32_t ch = e.CellAt(row, c).chars[0];
      text.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
    }
    return text;
  }
  std::string ScreenRowText(int row, int cols) const {
    std::string text;
    for (int c = 1; c <= cols; ++c)
      text.push_back(static_cast<char>(video[static_cast<std::size_t>(row - 1) * RowBytes +
                                             static_cast<std::size_t>(c - 1) * 2]));
    return text;
  }
  // Every terminal row shows what it should: the notice or screen row 1 on top, the
  // message line on the bottom row, the rows between in order, blanks past the screen.
  testing::AssertionResult Laid(const Emulator& e, const LayoutCase& c) const {
    const int shownCols = std::min(c.cols, ScreenColumns);
    for (int row = 1; row <= c.rows; ++row) {
      std::string want;
      if (row == 1 && c.notice) {
        want = std::string(" Please enlarge the window to 80 x 12 ")
                   .substr(0, static_cast<std::size_t>(std::min(c.cols, 38)));
        if (Shown(e, 1, static_cast<int>(want.size())) != want)
          return testing::AssertionFailure()
                 << "no notice on the top row: \"" << Shown(e, 1, c.cols) << "\"";
        continue;
      }
      int screenRow = row <= c.screenRows ? row : 0;
      if (c.rows < c.screenRows && row == c.rows) screenRow = c.screenRows;
      want = screenRow == 0 ? std::string(static_cast<std::size_t>(shownCols), ' ')
                            : ScreenRowText(screenRow, shownCols);
      if (Shown(e, row, shownCols) != want)
        return testing::AssertionFailure()
               << "terminal row " << row << " shows \"" << Shown(e, row, shownCols) << "\", not \""
               << want << "\"";
      if (c.cols > ScreenColumns &&
          Shown(e, row, c.cols).substr(ScreenColumns) !=
              std::string(static_cast<std::size_t>(c.cols - ScreenColumns), ' '))
        return testing::AssertionFailure() << "terminal row " << row << " not blank past 80";
    }
    return testing::AssertionSuccess();
  }

  ScreenWriter writer;
  std::vector<std::uint8_t> video;
};

TEST_P(ScreenWriterLayout, TheMessageLineStaysOnTheBottomRowAndTheNoticeOnTheTop) {
  const LayoutCase& c = GetParam();
  Emulator e(c.rows, c.cols);
  std::string out;
  writer.Begin(c.rows, c.cols, out);
  Screen(c.screenRows, 0);
  // The cursor on the message line shows where the message line does.
  writer.Update(video.data(), c.screenRows, CursorState{c.screenRows, 7, CursorShape::Normal}, out);
  e.Play(out);
  ASSERT_TRUE(Laid(e, c));
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(e.Raw()), &cursor);
  EXPECT_EQ(cursor.row + 1, std::min(c.rows, c.screenRows));
  EXPECT_EQ(cursor.col + 1, 7);
  // The text rows move up a line and then a page; the region they scroll in must be the
  // screen's rows above the message line.
  for (int shift : {1, c.screenRows - 1}) {
    out.clear();
    Screen(c.screenRows, shift);
    writer.Update(video.data(), c.screenRows, CursorState{1, 1, CursorShape::Hidden}, out);
    e.Play(out);
    ASSERT_TRUE(Laid(e, c)) << "after a shift of " << shift;
    // A line down where the whole screen is shown is a scroll and the row it brings in (and
    // the message line's change), not every row again.
    if (shift == 1 && !c.notice && c.rows >= c.screenRows) {
      EXPECT_LT(out.size(), 400u) << ::testing::PrintToString(out);
    }
  }
}

// A click on a terminal row is taken on the screen row shown there, or on none.
TEST_P(ScreenWriterLayout, EachTerminalRowIsTakenForTheScreenRowItShows) {
  const LayoutCase& c = GetParam();
  std::string out;
  writer.Begin(c.rows, c.cols, out);
  Screen(c.screenRows, 0);
  writer.Update(video.data(), c.screenRows, CursorState{1, 1, CursorShape::Hidden}, out);
  for (int row = 0; row <= c.rows + 1; ++row) {
    int want = row >= 1 && row <= std::min(c.rows, c.screenRows) ? row : 0;
    if (c.rows < c.screenRows && row == c.rows) want = c.screenRows;
    if (c.notice && row == 1) want = 0;
    EXPECT_EQ(writer.ScreenRowOn(row), want) << "terminal row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ScreenWriterLayout,
    ::testing::Values(
        LayoutCase{"Exact80x25", 25, 80, 25, false}, LayoutCase{"Rows24", 24, 80, 24, false},
        LayoutCase{"Rows50", 50, 80, 50, false}, LayoutCase{"Wide132x43", 43, 132, 43, false},
        // A height not taken up yet: the message line is still the bottom row.
        LayoutCase{"Rows24ScreenStill25", 24, 80, 25, false},
        LayoutCase{"Rows50ScreenStill25", 50, 80, 25, false},
        LayoutCase{"Columns79", 30, 79, 30, true}, LayoutCase{"Rows8", 8, 80, 12, true},
        LayoutCase{"Rows20Columns60", 20, 60, 25, true}, LayoutCase{"Rows2", 2, 80, 12, true}),
    [](const ::testing::TestParamInfo<LayoutCase>& param) { return param.param.name; });

// The screen's height changes between updates with no new start: the region and the rows
// follow.
TEST_F(ScreenWriterTest, AScreenGrowingOnTheSameTerminalMovesItsRegion) {
  Emulator tall(50, 80);
  ScreenWriter w;
  w.Reset(ReadTermCaps(), ColourDepth::TwoFiftySix, true);
  std::string out;
  w.Begin(50, 80, out);
  std::vector<std::uint8_t> screen(50 * RowBytes);
  auto fill = [&](int rows, int shift) {
    for (int r = 1; r <= rows; ++r)
      for (int col = 1; col <= 80; ++col) {
        const std::size_t off =
            static_cast<std::size_t>(r - 1) * RowBytes + static_cast<std::size_t>(col - 1) * 2;
        screen[off] = static_cast<std::uint8_t>(r == rows ? 'M' : 'A' + (r + shift + col) % 26);
        screen[off + 1] = static_cast<std::uint8_t>(r == rows ? 0x1F : 0x07);
      }
  };
  fill(25, 0);
  w.Update(screen.data(), 25, cursor, out);
  fill(50, 0);
  w.Update(screen.data(), 50, cursor, out);
  fill(50, 1);  // a line scrolled within rows 1 to 49
  w.Update(screen.data(), 50, cursor, out);
  tall.Play(out);
  for (int r = 1; r <= 50; ++r)
    for (int col = 1; col <= 80; ++col) {
      const std::uint32_t ch = tall.CellAt(r, col).chars[0];
      ASSERT_EQ(ch, screen[static_cast<std::size_t>(r - 1) * RowBytes +
                           static_cast<std::size_t>(col - 1) * 2])
          << "row " << r << " col " << col;
    }
}

// The other looks: 8 colours, no colour, and no Unicode (the terminal's line drawing).
struct LookCase {
  const char* name;
  const char* term;
  ColourDepth depth;
  bool utf8;
};

class ScreenWriterLooks : public ::testing::TestWithParam<LookCase> {};

// What the emulator shows for a line-drawing letter of the terminal's alternate set.
char32_t LineDrawingGlyph(char letter) {
  switch (letter) {
    case 'q': return U'\u2500';
    case 'x': return U'\u2502';
    case 'l': return U'\u250C';
    case 'k': return U'\u2510';
    case 'm': return U'\u2514';
    case 'j': return U'\u2518';
    case 't': return U'\u251C';
    case 'u': return U'\u2524';
    case 'v': return U'\u2534';
    case 'w': return U'\u252C';
    case 'n': return U'\u253C';
    case 'a': return U'\u2592';
    default: return 0;
  }
}

TEST_P(ScreenWriterLooks, BoxesColoursAndAttributesAsTheLookDrawsThem) {
  const LookCase& c = GetParam();
  ::setenv("TERM", c.term, 1);
  ASSERT_TRUE(terminal::SetUp(STDERR_FILENO)) << c.term;
  const TermCaps caps = ReadTermCaps();
  ScreenWriter writer;
  writer.Reset(caps, c.depth, c.utf8);
  Emulator emulator(25, 80);
  std::uint8_t video[ScreenImageBytes];
  // A framed box of every line kind, shades, letters and an accented letter, in every
  // attribute in turn.
  const std::string art =
      "\xDA\xC4\xC2\xBF\xB3\xC3\xC5\xB4\xC0\xC1\xD9\xB1"
      "AbZ\x82 ";
  for (std::size_t i = 0; i < ScreenImageBytes; i += 2) {
    video[i] = static_cast<std::uint8_t>(art[i / 2 % art.size()]);
    video[i + 1] = static_cast<std::uint8_t>(i / 2 % 256);
  }
  std::string out;
  writer.Begin(25, 80, out);
  writer.Update(video, CursorState{1, 1, CursorShape::Hidden}, out);
  emulator.Play(out);
  for (int r = 1; r <= 25; ++r) {
    for (int col = 1; col <= 80; ++col) {
      const auto off = static_cast<std::size_t>(CellOffset(r, col));
      const std::uint8_t b = video[off];
      const VTermScreenCell cell = emulator.CellAt(r, col);
      const char32_t shown = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
      char32_t want = Cp437ToUnicode(b);
      if (!c.utf8) {
        const char letter = LineDrawingLetter(b);
        want = letter != 0 ? LineDrawingGlyph(letter) : static_cast<char32_t>(AsciiFallback(b));
      }
      const TerminalColours look = MapAttribute(video[off + 1], c.depth);
      SCOPED_TRACE(::testing::Message() << "row " << r << " col " << col << " byte 0x" << std::hex
                                        << int(b) << " attr 0x" << int(video[off + 1]));
      ASSERT_EQ(shown, want);
      ASSERT_EQ(cell.attrs.bold != 0, look.bold);
      ASSERT_EQ(cell.attrs.reverse != 0, look.reverse);
      // Blink where the terminal can blink.
      ASSERT_EQ(cell.attrs.blink != 0, look.blink && caps.blink != nullptr);
      if (c.depth != ColourDepth::None) {
        ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&cell.fg) && VTERM_COLOR_IS_INDEXED(&cell.bg));
        ASSERT_EQ(cell.fg.indexed.idx, look.foreground);
        ASSERT_EQ(cell.bg.indexed.idx, look.background);
      }
    }
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Terminals, ScreenWriterLooks,
    ::testing::Values(
        LookCase{"TwoFiftySixColours", "xterm-256color", ColourDepth::TwoFiftySix, true},
        LookCase{"EightColours", "xterm", ColourDepth::Eight, true},
        LookCase{"NoColour", "xterm-mono", ColourDepth::None, true},
        LookCase{"LineDrawingWithoutUnicode", "xterm-256color", ColourDepth::TwoFiftySix, false},
        LookCase{"EightColoursWithoutUnicode", "xterm", ColourDepth::Eight, false},
        // Entries whose line drawing is shifted in as G1, which they enable first.
        LookCase{"MultiplexerWithoutUnicode", "tmux-256color", ColourDepth::TwoFiftySix, false},
        LookCase{"ScreenWithoutUnicode", "screen", ColourDepth::Eight, false},
        LookCase{"Vt100WithoutUnicode", "vt100", ColourDepth::None, false}),
    [](const auto& instance) { return std::string(instance.param.name); });
// clang-format on

// Direct-colour entries in the forms their setaf comes in: RGB after colons (with or
// without an empty colour-space field) or semicolons, and one that reads every value
// below 256 as a palette number. Where both colours are SGRs of parameters alone they go
// in one.
struct DirectCase {
  const char* name;
  const char* setaf;
  const char* setab;
  const char* whiteOnBlue;  // what attribute 0x1F sends
  bool emulatorReadsIt;     // false: the emulator misreads it, only the bytes are checked
};
void PrintTo(const DirectCase& c, std::ostream* os) { *os << c.name; }

class DirectColourEntries : public ::testing::TestWithParam<DirectCase> {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/kova-terminfo-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
    if (const char* term = std::getenv("TERM")) savedTerm_ = term;
  }
  void TearDown() override {
    ::unsetenv("TERMINFO");
    if (savedTerm_.empty()) {
      ::unsetenv("TERM");
    } else {
      ::setenv("TERM", savedTerm_.c_str(), 1);
    }
    std::filesystem::remove_all(dir_);
  }
  // Compiles an entry "kova-direct" with GetParam()'s setaf and setab over xterm-256color
  // into a private database and loads it.
  testing::AssertionResult Load() {
    const DirectCase& c = GetParam();
    const std::filesystem::path source = dir_ / "kova-direct.src";
    std::ofstream(source) << "kova-direct|test entry with direct colours,\n"
                          << "\tRGB, colors#0x1000000, pairs#0x10000,\n"
                          << "\tsetaf=" << c.setaf << ",\n\tsetab=" << c.setab << ",\n"
                          << "\tuse=xterm-256color,\n";
    const std::string tic =
        "tic -x -o '" + dir_.string() + "' '" + source.string() + "' >/dev/null 2>&1";
    if (std::system(tic.c_str()) != 0) return testing::AssertionFailure() << tic;
    ::setenv("TERMINFO", dir_.c_str(), 1);
    ::setenv("TERM", "kova-direct", 1);
    if (!terminal::SetUp(STDERR_FILENO)) return testing::AssertionFailure() << "not loaded";
    if (const int colours = ReadTermCaps().colors; colours != 0x1000000)
      return testing::AssertionFailure() << "colors#" << colours;
    return testing::AssertionSuccess();
  }

  std::filesystem::path dir_;
  std::string savedTerm_;
};

TEST_P(DirectColourEntries, EveryAttributeInItsVgaColours) {
  const DirectCase& c = GetParam();
  ASSERT_TRUE(Load());
  const TermCaps caps = ReadTermCaps();
  ASSERT_EQ(DepthForColours(caps.colors), ColourDepth::Direct);
  ScreenWriter writer;
  writer.Reset(caps, ColourDepth::Direct, true);
  std::uint8_t video[ScreenImageBytes];
  // First the welcome bar's white on blue alone, then every attribute.
  for (std::size_t i = 0; i < ScreenImageBytes; i += 2) {
    video[i] = 'A';
    video[i + 1] = 0x1F;
  }
  std::string out;
  writer.Begin(25, 80, out);
  writer.Update(video, CursorState{1, 1, CursorShape::Hidden}, out);
  EXPECT_NE(out.find(c.whiteOnBlue), std::string::npos);
  for (std::size_t i = 0; i < ScreenImageBytes; i += 2)
    video[i + 1] = static_cast<std::uint8_t>(i / 2 % 256);
  writer.Update(video, CursorState{1, 1, CursorShape::Hidden}, out);
  if (!c.emulatorReadsIt) return;
  Emulator emulator(25, 80);
  emulator.Play(out);
  for (int r = 1; r <= 25; ++r) {
    for (int col = 1; col <= 80; ++col) {
      const std::uint8_t attr = video[CellOffset(r, col) + 1];
      const TerminalColours look = MapAttribute(attr, ColourDepth::Direct);
      const VTermScreenCell cell = emulator.CellAt(r, col);
      SCOPED_TRACE(::testing::Message() << "attr 0x" << std::hex << int(attr));
      ASSERT_TRUE(VTERM_COLOR_IS_RGB(&cell.fg) && VTERM_COLOR_IS_RGB(&cell.bg));
      const auto rgb = [](const VTermColor& v) {
        return v.rgb.red << 16 | v.rgb.green << 8 | v.rgb.blue;
      };
      ASSERT_EQ(rgb(cell.fg), look.foreground);
      ASSERT_EQ(rgb(cell.bg), look.background);
    }
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Forms, DirectColourEntries,
    ::testing::Values(
        DirectCase{"ColonsWithEmptyColourSpace",
                   "\\E[%?%p1%{8}%<%t3%p1%d%e38:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m",
                   "\\E[%?%p1%{8}%<%t4%p1%d%e48:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m",
                   "\x1b[38:2::255:255:255m\x1b[48:2::0:1:170m", false},
        DirectCase{"Colons",
                   "\\E[%?%p1%{8}%<%t3%p1%d%e38:2:%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m",
                   "\\E[%?%p1%{8}%<%t4%p1%d%e48:2:%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m",
                   "\x1b[38:2:255:255:255m\x1b[48:2:0:1:170m", true},
        DirectCase{"Semicolons",
                   "\\E[%?%p1%{8}%<%t3%p1%d%e38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%d%;m",
                   "\\E[%?%p1%{8}%<%t4%p1%d%e48;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%d%;m",
                   "\x1b[38;2;255;255;255;48;2;0;1;170m", true},
        DirectCase{"PaletteBelow256",
                   "\\E[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e%?%p1%{256}%<%t38;5;%p1%d%e38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%d%;%;m",
                   "\\E[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e%?%p1%{256}%<%t48;5;%p1%d%e48;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%d%;%;m",
                   "\x1b[38;2;255;255;255;48;2;0;1;170m", true}),
    [](const auto& instance) { return std::string(instance.param.name); });
// clang-format on

}  // namespace
}  // namespace kova::platform::terminal
