// A golden-screen walk through the bundled sample issue: one long run of keys and clicks
// over the menu and the viewer, and every screen on the way, cell by cell, compared with
// the screens recorded in tests/e2e/golden/sample_walk.txt. Whatever draws the screen, it
// must draw these. With KOVA_GOLDEN_RECORD=1 in the environment the walk records the
// screens afresh from the program as built, and passes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/issue_dir.h"
#include "tests/e2e/menu_checks.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_checks.h"

namespace kova::e2e {
namespace {

constexpr int Cols = 80;
constexpr int Rows = 25;
// While recording, a screen counts as settled once it has not changed for this long.
constexpr int RecordQuietMs = 300;

// ---- one screen as text

// Row r as "rr|<80 glyphs>| <runs>": a run is "fg/bg", "fg/bg/flags" when any are set,
// with "*n" after it for n cells alike. A colour is a palette index, or #rrggbb for the
// default colours and direct ones. Flags: b bold, k blink, r reverse, u underline, w a
// cell that is not one column wide.
//
// A blank without reverse or underline shows its background only: its foreground, bold
// and blink cannot be seen, and how a presenter erases leaves them as it likes. Such a
// blank takes them from its neighbour on the left, else on the right, where that shows
// the same background; with neither it is written with "." for them. So a row reads the
// same for every way of drawing it that looks the same, and words and their gaps make
// one run.
struct Screen {
  std::string state;  // cursor, screen, mouse and bell
  std::vector<std::string> rows;

  bool operator==(const Screen&) const = default;
};

// Underline is read where the harness's cell carries it, like the other attributes.
template <class C>
bool Underlined(const C& cell) {
  if constexpr (requires { cell.underline; }) {
    return static_cast<bool>(cell.underline);
  } else {
    return false;
  }
}

std::string Colour(int index, Rgb rgb) {
  if (index >= 0) return std::to_string(index);
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", rgb.r, rgb.g, rgb.b);
  return hex;
}

struct Look {
  std::string ink;  // foreground with its b and k flags; empty for a blank's, not yet taken
  std::string bg;
  std::string flags;  // r, u, w
  bool hidesInk = false;

  std::string Text() const {
    const std::size_t cut = ink.find('/');
    const std::string fg = ink.empty() ? "." : ink.substr(0, cut);
    const std::string inkFlags = cut == std::string::npos ? "" : ink.substr(cut + 1);
    const std::string all = inkFlags + flags;
    return fg + "/" + bg + (all.empty() ? "" : "/" + all);
  }
};

Look CellLook(const Cell& cell, bool blank) {
  Look look;
  const bool underline = Underlined(cell);
  look.hidesInk = blank && !cell.reverse && !underline;
  look.bg = Colour(cell.bgIndex, cell.bg);
  if (cell.reverse) look.flags += 'r';
  if (underline) look.flags += 'u';
  if (cell.width != 1) look.flags += 'w';
  if (!look.hidesInk) {
    std::string inkFlags;
    if (cell.bold) inkFlags += 'b';
    if (cell.blink) inkFlags += 'k';
    look.ink = Colour(cell.fgIndex, cell.fg) + (inkFlags.empty() ? "" : "/" + inkFlags);
  }
  return look;
}

// A blank's ink from `from`, when that shows the same background and no reverse or
// underline.
void TakeInk(Look& blank, const Look& from) {
  if (!blank.hidesInk || !blank.ink.empty() || from.ink.empty() || from.bg != blank.bg ||
      from.flags.find_first_of("ru") != std::string::npos) {
    return;
  }
  blank.ink = from.ink;
}

void AppendRun(std::string& out, const std::string& look, int count) {
  out += " " + look;
  if (count > 1) out += "*" + std::to_string(count);
}

Screen Capture(const PtyTerminal& term) {
  Screen screen;
  screen.state = std::string("cursor ") +
                 (term.CursorVisible() ? "shown at " + std::to_string(term.CursorRow()) + "," +
                                             std::to_string(term.CursorCol())
                                       : "hidden") +
                 "; " + (term.AltScreen() ? "alternate" : "normal") + " screen; mouse " +
                 (term.MouseMode() != 0 ? "on" : "off") + "; bells " + std::to_string(term.Bells());
  for (int row = 1; row <= Rows; ++row) {
    char label[8];
    std::snprintf(label, sizeof label, "%02d|", row);
    std::string line = label;
    std::vector<Look> looks;
    for (int col = 1; col <= Cols; ++col) {
      const std::string glyph = term.Text(row, col, 1);
      line += glyph;
      looks.push_back(CellLook(term.CellAt(row, col), glyph == " "));
    }
    for (std::size_t i = 1; i < looks.size(); ++i) TakeInk(looks[i], looks[i - 1]);
    for (std::size_t i = looks.size() - 1; i > 0; --i) TakeInk(looks[i - 1], looks[i]);
    std::string runs, run;
    int count = 0;
    for (const Look& look : looks) {
      const std::string here = look.Text();
      if (here == run) {
        ++count;
        continue;
      }
      if (count > 0) AppendRun(runs, run, count);
      run = here;
      count = 1;
    }
    AppendRun(runs, run, count);
    screen.rows.push_back(line + "|" + runs);
  }
  return screen;
}

// ---- reading rows back, for a message that names the differing cell

struct RowCell {
  std::string glyph, look;
  bool operator==(const RowCell&) const = default;
};

// The cells of a row line; fewer than 80 when the line is cut short or malformed.
std::vector<RowCell> RowCells(const std::string& line) {
  std::vector<RowCell> cells;
  std::size_t at = line.find('|');
  if (at == std::string::npos) return cells;
  ++at;
  for (int col = 0; col < Cols && at < line.size(); ++col) {
    std::size_t end = at + 1;
    while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
    cells.push_back({line.substr(at, end - at), ""});
    at = end;
  }
  std::istringstream runs(at < line.size() ? line.substr(at + 1) : "");
  std::size_t col = 0;
  for (std::string run; runs >> run;) {
    const std::size_t star = run.find('*');
    const int count = star == std::string::npos ? 1 : std::atoi(run.c_str() + star + 1);
    for (int i = 0; i < count && col < cells.size(); ++i) cells[col++].look = run.substr(0, star);
  }
  return cells;
}

testing::AssertionResult SameScreen(const Screen& shown, const Screen& expected,
                                    const std::string& step) {
  if (shown.state != expected.state) {
    return testing::AssertionFailure() << "step " << step << ": expected \"" << expected.state
                                       << "\", shown \"" << shown.state << "\"";
  }
  for (std::size_t r = 0; r < expected.rows.size(); ++r) {
    const std::string& want = expected.rows[r];
    const std::string& got = r < shown.rows.size() ? shown.rows[r] : std::string();
    if (got == want) continue;
    const std::vector<RowCell> wantCells = RowCells(want), gotCells = RowCells(got);
    std::size_t col = 0;
    while (col < wantCells.size() && col < gotCells.size() && wantCells[col] == gotCells[col])
      ++col;
    const auto describe = [&](const std::vector<RowCell>& cells) {
      return col < cells.size() ? "'" + cells[col].glyph + "' " + cells[col].look
                                : std::string("nothing");
    };
    return testing::AssertionFailure()
           << "step " << step << ": row " << r + 1 << " column " << col + 1 << " expected "
           << describe(wantCells) << ", shown " << describe(gotCells) << "\n  expected: " << want
           << "\n  shown:    " << got;
  }
  return testing::AssertionSuccess();
}

// ---- the golden file

struct GoldenStep {
  std::string header;
  Screen screen;
};

constexpr char StepMark[] = "=== ";

std::string StepHeader(std::size_t number, const std::string& name) {
  char label[24];
  std::snprintf(label, sizeof label, "%03zu ", number);
  return label + name;
}

void WriteGolden(const std::filesystem::path& path, const std::vector<GoldenStep>& steps) {
  std::ofstream out(path, std::ios::binary);
  out << "# The screens of the golden walk through the sample issue, written by\n"
         "# KOVA_GOLDEN_RECORD=1 kova_e2e_tests --gtest_filter='GoldenScreenTest.*'.\n"
         "# Per step: '=== ' and its number and name, the cursor and modes, then rows 1-25 as\n"
         "# 'rr|glyphs| runs'; a run is fg/bg[/flags][*cells], a colour a palette index or\n"
         "# #rrggbb, flags b bold, k blink, r reverse, u underline, w width. A blank's\n"
         "# foreground, bold and blink do not show: it takes them from a neighbour of its\n"
         "# background, or has '.' for them.\n";
  for (const GoldenStep& step : steps) {
    out << StepMark << step.header << "\n" << step.screen.state << "\n";
    for (const std::string& row : step.screen.rows) out << row << "\n";
  }
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

testing::AssertionResult ReadGolden(const std::filesystem::path& path,
                                    std::vector<GoldenStep>& steps) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return testing::AssertionFailure()
           << "no golden screens at " << path
           << "; record them from a build whose screen is right with\n  KOVA_GOLDEN_RECORD=1 "
              "kova_e2e_tests --gtest_filter='GoldenScreenTest.*'";
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("#")) continue;
    if (!line.starts_with(StepMark)) {
      return testing::AssertionFailure()
             << path << ": a step header expected, not \"" << line << "\"";
    }
    GoldenStep step;
    step.header = line.substr(sizeof StepMark - 1);
    if (!std::getline(in, step.screen.state))
      return testing::AssertionFailure() << path << ": step " << step.header << " is cut short";
    for (int row = 0; row < Rows; ++row) {
      if (!std::getline(in, line))
        return testing::AssertionFailure() << path << ": step " << step.header << " is cut short";
      step.screen.rows.push_back(line);
    }
    steps.push_back(std::move(step));
  }
  return testing::AssertionSuccess();
}

// ---- the walk

enum class After {
  Changes,  // the screen changes
  Same,     // the screen stays as it was
  Exits,    // the program ends
};

struct Step {
  std::string name;
  std::string input;
  After after = After::Changes;
};

// The sample's menu stands at 10,5: the arrows in column 70 on rows 5 and 15, the slider
// column 70 on the item rows 6-14, items taking clicks in columns 11-68. Its 21 articles:
// 1 EDITOR, 3 NOTICE, 10 ROOMBOOK, 12 MAP, 14 COLOUR, 16 TWENTY5, 17 TWENTY6, 19 HANDBOOK.
// The viewer's bar: PgUp 6-9, PgDn 11-14, Search 17-22, Again 25-29; Print is never
// chosen, as the printer is not there. A click on row 1 or 24 scrolls while the button
// is held: press and release come in one report, so it scrolls one line.
std::vector<Step> Walk() {
  const After Same = After::Same;
  // clang-format off
  return {
      // The menu by key.
      {"menu: Down to item 2", KeyDown},
      {"menu: Down to item 3", KeyDown},
      {"menu: Up to item 2", KeyUp},
      {"menu: PgDn to item 11, item 3 on top", KeyPageDown},
      {"menu: PgDn to item 20", KeyPageDown},
      {"menu: PgDn to the last item", KeyPageDown},
      {"menu: Down on the last item does not wrap", KeyDown, Same},
      {"menu: PgUp to item 12, on top", KeyPageUp},
      {"menu: PgUp from the top row to item 3", KeyPageUp},
      {"menu: Home", KeyHome},
      {"menu: End", KeyEnd},
      // Type-ahead: item numbers from the highlighted item on, wrapping.
      {"menu: typed 1 finds item 1 after wrapping", "1"},
      {"menu: typed 16", "6"},
      {"menu: typed x misses and empties the typed text", "x"},
      {"menu: typed 2 finds item 20", "2"},
      {"menu: typed 21", "1"},
      {"menu: Up empties the typed text", KeyUp},
      // The mouse.
      {"menu: click on item 17", LeftClick(30, 10)},
      {"menu: click on the down arrow: item 18", LeftClick(70, 15)},
      {"menu: click on the slider column: item 14", LeftClick(70, 11)},
      {"menu: click on the up arrow: item 13", LeftClick(70, 5)},
      {"menu: click at the foot of the slider column: item 21", LeftClick(70, 14)},
      {"menu: click on the bottom-left corner does nothing", LeftClick(10, 15), Same},
      {"menu: click outside the window does nothing", LeftClick(5, 20), Same},
      {"menu: click at the head of the slider column: item 1", LeftClick(70, 6)},
      {"menu: click on item 3", LeftClick(11, 8)},
      // A short article: nothing scrolls.
      {"NOTICE: a click on the highlighted item opens it", LeftClick(40, 8)},
      {"NOTICE: Down does not scroll", KeyDown, Same},
      {"NOTICE: PgDn zone does not scroll", LeftClick(12, 25), Same},
      {"NOTICE: Escape goes back to the menu", KeyEscape},
      // One screenful and one line more, and two lines more.
      {"menu: typed 16 for TWENTY5", "16"},
      {"TWENTY5: Enter opens it", KeyEnter},
      {"TWENTY5: Down brings its last line onto row 24", KeyDown},
      {"TWENTY5: Down at the end does not scroll", KeyDown, Same},
      {"TWENTY5: Home", KeyHome},
      {"TWENTY5: End", KeyEnd},
      {"TWENTY5: Escape", KeyEscape},
      {"menu: typed 17 for TWENTY6", "17"},
      {"TWENTY6: Enter opens it", KeyEnter},
      {"TWENTY6: Down", KeyDown},
      {"TWENTY6: End shows its last line", KeyEnd},
      {"TWENTY6: Down at the end does not scroll", KeyDown, Same},
      {"TWENTY6: PgUp", KeyPageUp},
      {"TWENTY6: Escape", KeyEscape},
      // The long one.
      {"menu: PgDn to item 10", KeyPageDown},
      {"ROOMBOOK: Enter opens it", KeyEnter},
      {"ROOMBOOK: Down", KeyDown},
      {"ROOMBOOK: Up", KeyUp},
      {"ROOMBOOK: PgDn", KeyPageDown},
      {"ROOMBOOK: PgUp", KeyPageUp},
      {"ROOMBOOK: click on the PgDn zone", LeftClick(11, 25)},
      {"ROOMBOOK: click on the PgUp zone", LeftClick(6, 25)},
      {"ROOMBOOK: click on row 24 scrolls a line down", LeftClick(40, 24)},
      {"ROOMBOOK: click on row 1 scrolls a line up", LeftClick(40, 1)},
      {"ROOMBOOK: click between the zones does nothing", LeftClick(15, 25), Same},
      {"ROOMBOOK: End", KeyEnd},
      {"ROOMBOOK: Down at the end", KeyDown, Same},
      {"ROOMBOOK: Up from the end", KeyUp},
      {"ROOMBOOK: PgUp from the end", KeyPageUp},
      {"ROOMBOOK: PgDn to the end", KeyPageDown},
      {"ROOMBOOK: Home", KeyHome},
      {"ROOMBOOK: S opens the prompt", "S"},
      {"ROOMBOOK: typed text in the field", "CLUB YEAR 31"},
      {"ROOMBOOK: Enter finds it", KeyEnter},
      {"ROOMBOOK: A finds nothing further", "A"},
      {"ROOMBOOK: the message goes with a key, which scrolls", KeyDown},
      {"ROOMBOOK: click on the Search zone", LeftClick(20, 25)},
      {"ROOMBOOK: a name in the field", "Astrid"},
      {"ROOMBOOK: Enter finds its first mention", KeyEnter},
      {"ROOMBOOK: A finds the next", "A"},
      {"ROOMBOOK: click on the Again zone finds the next", LeftClick(27, 25)},
      {"ROOMBOOK: s opens the prompt", "s"},
      {"ROOMBOOK: a text in no line", "zebra crossing"},
      {"ROOMBOOK: Enter: not found", KeyEnter},
      {"ROOMBOOK: End leaves the message and goes to the end", KeyEnd},
      {"ROOMBOOK: S, then Escape gives up the prompt", "S"},
      {"ROOMBOOK: Escape in the prompt", KeyEscape},
      {"ROOMBOOK: Escape", KeyEscape},
      // Colour banners and tables.
      {"menu: typed 19", "19"},
      {"HANDBOOK: Enter opens it", KeyEnter},
      {"HANDBOOK: PgDn", KeyPageDown},
      {"HANDBOOK: Down", KeyDown},
      {"HANDBOOK: search for the tea rota", "S"},
      {"HANDBOOK: typed text", "tea rota"},
      {"HANDBOOK: Enter finds it", KeyEnter},
      {"HANDBOOK: End", KeyEnd},
      {"HANDBOOK: PgUp", KeyPageUp},
      {"HANDBOOK: Escape", KeyEscape},
      // Line art.
      {"menu: typed 12", "12"},
      {"MAP: Enter opens it", KeyEnter},
      {"MAP: PgDn", KeyPageDown},
      {"MAP: End", KeyEnd},
      {"MAP: Home", KeyHome},
      {"MAP: Escape", KeyEscape},
      // Colours of every kind, and a short article.
      {"menu: typed 14", "14"},
      {"COLOUR: Enter opens it", KeyEnter},
      {"COLOUR: PgDn", KeyPageDown},
      {"COLOUR: PgDn to the end", KeyPageDown},
      {"COLOUR: PgDn at the end does not scroll", KeyPageDown, Same},
      {"COLOUR: Up", KeyUp},
      {"COLOUR: Escape", KeyEscape},
      {"EDITOR: Enter opens item 1", KeyEnter},
      {"EDITOR: PgDn", KeyPageDown},
      {"EDITOR: Escape", KeyEscape},
      // The user's screen comes back.
      {"Escape leaves", KeyEscape, After::Exits},
  };
  // clang-format on
}

// ---- running it

class GoldenScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const auto& entry : std::filesystem::directory_iterator(KOVA_SAMPLE_DIR))
      std::filesystem::copy_file(entry.path(), issue.Path() / entry.path().filename());
    const char* record = std::getenv("KOVA_GOLDEN_RECORD");
    recording = record != nullptr && std::string_view(record) == "1";
  }

  // Recording: once the step's change (if any) is in, until the screen has held still
  // for RecordQuietMs; a step that should change nothing must leave the screen as it was.
  testing::AssertionResult Settled(const Step& step, const Screen& before, Screen& out) {
    if (step.after == After::Changes) {
      auto changed = term.WaitFor([&] { return Capture(term) != before; },
                                  "a change of screen after \"" + step.name + "\"");
      if (!changed) return changed;
    }
    Screen now = Capture(term);
    for (;;) {
      usleep(RecordQuietMs * 1000);
      term.WaitFor([] { return true; }, "output to pause");
      Screen later = Capture(term);
      if (later == now) break;
      now = std::move(later);
    }
    if (step.after == After::Same && now != before) {
      return testing::AssertionFailure() << "\"" << step.name << "\" changed the screen:\n"
                                         << SameScreen(now, before, step.name).message();
    }
    out = std::move(now);
    return testing::AssertionSuccess();
  }

  // One step, recorded or compared; the first screen is the one kova starts with.
  testing::AssertionResult Play(const Step& step, std::size_t number, const Screen& before,
                                Screen& out) {
    const std::string header = StepHeader(number, step.name);
    if (!step.input.empty()) term.Send(step.input);
    if (step.after == After::Exits) {
      ExitStatus status;
      if (auto r = term.WaitExit(status); !r) return r;
      if (!status.exited || status.code != 0) {
        return testing::AssertionFailure() << "\"" << step.name << "\" ended the program by "
                                           << (status.exited ? "exit code " : "signal ")
                                           << (status.exited ? status.code : status.signal);
      }
    }
    if (recording) {
      if (step.after == After::Exits) {
        out = Capture(term);
      } else if (auto r = Settled(step, before, out); !r) {
        return r;
      }
      recorded.push_back({header, out});
      return testing::AssertionSuccess();
    }
    if (number > golden.size()) {
      return testing::AssertionFailure()
             << "the golden file ends before step " << header << "; record it afresh";
    }
    const GoldenStep& expected = golden[number - 1];
    if (expected.header != header) {
      return testing::AssertionFailure()
             << "the golden file has step \"" << expected.header << "\" where the walk has \""
             << header << "\"; record it afresh";
    }
    auto r = term.WaitForCheck([&] { return SameScreen(Capture(term), expected.screen, header); },
                               "the screen of step " + header);
    out = Capture(term);
    return r;
  }

  IssueDir issue;
  PtyTerminal term{Cols, Rows};
  bool recording = false;
  std::vector<GoldenStep> golden, recorded;
};

TEST_F(GoldenScreenTest, SampleIssueWalk) {
  const std::filesystem::path path = KOVA_GOLDEN_FILE;
  if (!recording) {
    ASSERT_TRUE(ReadGolden(path, golden));
  }

  // A user's screen to come back at the end, the cursor at the foot of it.
  PaintUserScreen(term, MakeUserScreen(Rows, 20, 3));
  term.Start(issue.Path());
  ASSERT_TRUE(WaitForWelcomeBar(term, FreeWithTitle));

  std::vector<Step> steps = Walk();
  steps.insert(steps.begin(), Step{"start: the title image, the welcome bar and the menu", ""});
  Screen screen;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    Screen next;
    ASSERT_TRUE(Play(steps[i], i + 1, screen, next));
    screen = std::move(next);
  }

  if (recording) {
    WriteGolden(path, recorded);
    std::printf("recorded %zu screens in %s\n", recorded.size(), path.string().c_str());
  } else {
    EXPECT_EQ(golden.size(), steps.size()) << "the golden file has more steps than the walk";
  }
}

}  // namespace
}  // namespace kova::e2e
