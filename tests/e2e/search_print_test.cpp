// Search and print in the viewer on the terminal: the prompt and its field, a hit brought
// to the top of the page in black on green, Again, the not-found message and its bell,
// a typed UTF-8 letter, a cancelled prompt; printing to a file "LPT1" in the issue's
// directory, and the run-time error when the printer is not there.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/issue_dir.h"
#include "tests/e2e/menu_checks.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_checks.h"
#include "tests/e2e/viewer_checks.h"

namespace kova::e2e {
namespace {

// The 256-colour entry nearest the PC green background, #00AA00.
constexpr int Green = 34;

constexpr int BarRow = 25;
constexpr char Prompt[] = "Text to search for: ";
constexpr int FieldCol = 21;
constexpr int FieldCells = 41;  // 40 characters and a cell for the cursor after them
constexpr char FillDot[] = "\u00b7";

const std::string Enter = KeyEnter, Escape = KeyEscape, End = KeyEnd, Home = KeyHome, Up = KeyUp,
                  Down = KeyDown, PgDn = KeyPageDown;

// ---- articles and what their pages show

// The numbered lines of `Article`, some of them replaced: `stored` is the line in the
// file, `shown` its glyphs on the terminal.
struct Rewritten {
  std::string stored, shown;
};

struct Page {
  Article article;
  std::map<int, Rewritten> rewritten;

  int Lines() const { return article.count; }
  std::string Stored(int n) const {
    const auto it = rewritten.find(n);
    return it != rewritten.end() ? it->second.stored : article.Line(n);
  }
  std::string Bytes() const {
    std::string bytes;
    for (int n = 1; n <= article.count; ++n) bytes += Stored(n) + "\r\n";
    return bytes;
  }
};

// A row that holds `shown` in `fg` on `bg`, padded with blanks on `bg` to column 80.
testing::AssertionResult RowHolds(const PtyTerminal& term, int row, const std::string& shown,
                                  int fg, int bg, const char* what) {
  const int length = CodePoints(shown);
  const std::string want = shown + std::string(static_cast<std::size_t>(80 - length), ' ');
  if (term.RowText(row) != want) {
    return testing::AssertionFailure() << "row " << row << " shows\n  \"" << term.RowText(row)
                                       << "\"\nnot " << what << "\n  \"" << want << "\"";
  }
  for (int col = 1; col <= 80; ++col) {
    const Cell cell = term.CellAt(row, col);
    if (cell.bgIndex != bg || (col <= length && cell.ch != U' ' && cell.fgIndex != fg)) {
      return testing::AssertionFailure()
             << "row " << row << " col " << col << " (" << what << ") is colour " << cell.fgIndex
             << " on " << cell.bgIndex << ", not " << fg << " on " << bg;
    }
  }
  return testing::AssertionSuccess();
}

// Rows 1-24 at `topLine` with line `hit` (0 for none) black on green wherever it falls.
testing::AssertionResult RowsWithHit(const PtyTerminal& term, const Page& page, int topLine,
                                     int hit) {
  for (int row = 1; row <= 24; ++row) {
    const int n = topLine + row;
    const bool inArticle = n >= 1 && n <= page.Lines();
    const auto it = page.rewritten.find(n);
    const std::string shown = it != page.rewritten.end() ? it->second.shown : page.article.Line(n);
    testing::AssertionResult result = testing::AssertionSuccess();
    if (inArticle && n == hit) {
      result = RowHolds(term, row, shown, Black, Green, "the hit line");
    } else if (inArticle && it != page.rewritten.end()) {
      result = RowHolds(term, row, shown, LightGrey, Black, "a rewritten line");
    } else {
      result = RowsShow(term, page.article, topLine, row, row);
    }
    if (!result) return result << "\n(TopLine " << topLine << ", hit line " << hit << ")";
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult PageWithHit(const PtyTerminal& term, const Page& page, int topLine,
                                     int hit) {
  if (auto rows = RowsWithHit(term, page, topLine, hit); !rows) return rows;
  return BarShows(term, BarFor(topLine, page.Lines()));
}

// Waits for the page, then checks it again once output has paused.
testing::AssertionResult WaitForHitPage(PtyTerminal& term, const Page& page, int topLine, int hit) {
  std::ostringstream what;
  what << "the page of TopLine " << topLine << " with line " << hit << " highlighted";
  return term.WaitForCheck([&] { return PageWithHit(term, page, topLine, hit); }, what.str());
}

// ---- row 25 during the prompt and after a miss

// Every column of row 25 on blue, its glyph in `fgAt(col)`; a blank shows no foreground.
testing::AssertionResult BarColours(const PtyTerminal& term, const std::function<int(int)>& fgAt) {
  for (int col = 1; col <= 80; ++col) {
    const Cell cell = term.CellAt(BarRow, col);
    const int fg = fgAt(col);
    if (cell.bgIndex != Blue || (cell.ch != U' ' && cell.fgIndex != fg)) {
      return testing::AssertionFailure()
             << "row 25 col " << col << " ('" << term.Text(BarRow, col, 1) << "') is colour "
             << cell.fgIndex << " on " << cell.bgIndex << ", not " << fg << " on " << Blue;
    }
  }
  return testing::AssertionSuccess();
}

// The prompt in white, the field holding `typed` (as shown) and the fill dots in yellow,
// the rest of the bar blank up to the free-memory figure, all on blue; the cursor visible
// after the typed text.
testing::AssertionResult PromptShows(const PtyTerminal& term, const std::string& typed,
                                     const std::string& figure) {
  const int length = CodePoints(typed);
  const std::string field = typed + Times(FillDot, FieldCells - length);
  const int rest = 80 - (FieldCol + FieldCells) + 1;
  const std::string tail = std::string(rest - figure.size(), ' ') + figure;
  if (term.Text(BarRow, 1, 20) != Prompt || term.Text(BarRow, FieldCol, FieldCells) != field ||
      term.Text(BarRow, FieldCol + FieldCells, rest) != tail) {
    return testing::AssertionFailure() << "row 25 shows\n  \"" << term.RowText(BarRow)
                                       << "\"\nnot\n  \"" << Prompt << field << tail << "\"";
  }
  const auto inField = [](int col) { return col >= FieldCol && col < FieldCol + FieldCells; };
  if (auto colours = BarColours(term, [&](int col) { return inField(col) ? Yellow : White; });
      !colours) {
    return colours;
  }
  if (!term.CursorVisible() || term.CursorRow() != BarRow ||
      term.CursorCol() != FieldCol + length) {
    return testing::AssertionFailure()
           << "the cursor is at row " << term.CursorRow() << " col " << term.CursorCol()
           << (term.CursorVisible() ? " (visible)" : " (hidden)") << ", not visible at row 25 col "
           << FieldCol + length;
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult WaitForPrompt(PtyTerminal& term, const std::string& typed,
                                       const std::string& figure) {
  return term.WaitForCheck([&] { return PromptShows(term, typed, figure); },
                           "the prompt with \"" + typed + "\" in its field");
}

// "<text> not found!  Press ENTER to continue." with its three words in yellow, the rest
// white on blue, and the figure ending in column 80.
testing::AssertionResult MissShows(const PtyTerminal& term, const std::string& text,
                                   const std::string& figure) {
  const std::string lead = "<" + text + "> ";
  std::string want = lead + "not found!  Press ENTER to continue.";
  want.resize(80, ' ');
  want.replace(80 - figure.size(), figure.size(), figure);
  if (term.RowText(BarRow) != want) {
    return testing::AssertionFailure()
           << "row 25 shows\n  \"" << term.RowText(BarRow) << "\"\nnot\n  \"" << want << "\"";
  }
  const int at = static_cast<int>(lead.size());  // the column before "not"
  const auto yellow = [&](int col) {
    const int i = col - at;  // 1 at the "n" of "not"
    return (i >= 1 && i <= 3) || (i >= 5 && i <= 10) || (i >= 19 && i <= 23);
  };
  return BarColours(term, [&](int col) {
    return yellow(col) && col <= 80 - static_cast<int>(figure.size()) ? Yellow : White;
  });
}

testing::AssertionResult WaitForMiss(PtyTerminal& term, const std::string& text,
                                     const std::string& figure) {
  return term.WaitForCheck([&] { return MissShows(term, text, figure); },
                           "the not-found message for \"" + text + "\"");
}

// "s", the typed bytes (shown in the field as `shown`), Enter.
testing::AssertionResult SearchFor(PtyTerminal& term, const std::string& typed,
                                   const std::string& shown, const std::string& figure) {
  term.Send("s");
  if (auto r = WaitForPrompt(term, "", figure); !r) return r;
  term.Send(typed);
  if (auto r = WaitForPrompt(term, shown, figure); !r) return r;
  term.Send(Enter);
  return testing::AssertionSuccess();
}

// ---- starting

// Writes the article, starts `binary` (kova when null) on the issue, opens the article
// with Enter and waits for the viewer's bar at TopLine 0.
testing::AssertionResult OpenWith(PtyTerminal& term, const ViewerIssue& issue,
                                  const std::string& bytes, int lines,
                                  const char* binary = nullptr) {
  issue.dir.WriteFile(issue.fileName, bytes);
  if (auto menu = StartAtMenu(term, issue, binary); !menu) return menu;
  term.Send(Enter);
  return WaitForBar(term, 0, lines);
}

testing::AssertionResult OpenPage(PtyTerminal& term, const ViewerIssue& issue, const Page& page) {
  if (auto bar = OpenWith(term, issue, page.Bytes(), page.Lines()); !bar) return bar;
  return WaitForHitPage(term, page, 0, 0);
}

// kova on a ViewerIssue with `page` open at TopLine 0, as ViewerFixture does for an
// Article; `Base` is testing::Test or testing::TestWithParam<Case>.
template <class Base>
class PageFixture : public Base {
 protected:
  explicit PageFixture(Page shown = Page{Article{100}, {}}) : page(std::move(shown)) {}
  void SetUp() override { ASSERT_TRUE(OpenPage(term, issue, page)); }

  ViewerIssue issue;
  PtyTerminal term;
  const Page page;
};

using SearchTest = PageFixture<testing::Test>;
template <class Case>
using SearchCaseTest = PageFixture<testing::TestWithParam<Case>>;

void LeaveViewerAndProgram(PtyTerminal& term, const ViewerIssue& issue) {
  term.Send(Escape);
  ASSERT_TRUE(WaitForMenu(term, issue.menu, {}));
  EXPECT_TRUE(EndsWith(term, Escape, 0));
}

// ---- the prompt, opened by key or by the Search word of the bar

struct OpenCase {
  const char* name;
  std::string input;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class SearchPromptTest : public SearchCaseTest<OpenCase> {};

TEST_P(SearchPromptTest, FieldTakesTheTextAndEnterFindsIt) {
  const std::string figure = ViewerFigure(100);

  term.Send(GetParam().input);
  ASSERT_TRUE(WaitForPrompt(term, "", figure));
  // Worked out by hand, so a slip in PromptShows shows too.
  EXPECT_EQ(term.Text(25, 1, 22), std::string("Text to search for: ") + FillDot + FillDot);
  EXPECT_EQ(term.Text(25, 61, 2), std::string(FillDot) + " ");
  EXPECT_TRUE(CellColours(term, 25, 1, White, Blue));
  EXPECT_TRUE(CellColours(term, 25, 21, Yellow, Blue));
  EXPECT_TRUE(CellColours(term, 25, 61, Yellow, Blue));
  EXPECT_EQ(term.CursorCol(), 21);
  // The page stays while the prompt is up.
  EXPECT_TRUE(RowsShow(term, page.article, 0)) << term.Dump();

  term.Send("Line 05");
  ASSERT_TRUE(WaitForPrompt(term, "Line 05", figure));
  EXPECT_EQ(term.CursorCol(), 28);

  // Lines 50 to 59 hold the text; the first of them comes to row 1.
  term.Send(Enter);
  ASSERT_TRUE(WaitForHitPage(term, page, 49, 50));
  EXPECT_FALSE(term.CursorVisible()) << "the cursor stays visible after the prompt";
  EXPECT_EQ(term.Text(25, 38, 20), "      Line 50 of 100");
}

INSTANTIATE_TEST_SUITE_P(Search, SearchPromptTest,
                         testing::Values(OpenCase{"LowerCaseS", "s"}, OpenCase{"CapitalS", "S"},
                                         OpenCase{"ClickOnTheS", LeftClick(17, 25)},
                                         OpenCase{"ClickOnTheH", LeftClick(22, 25)}),
                         CaseName());

// ---- where a hit puts the page

struct HitCase {
  const char* name;
  int lines;
  std::string typed;
  int hit, topLine;
  std::string position;  // columns 38-57 of the bar, as worked out by hand
};

void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class SearchHitTest : public SearchCaseTest<HitCase> {
 protected:
  SearchHitTest() : PageFixture(Page{Article{GetParam().lines}, {}}) {}
};

TEST_P(SearchHitTest, BringsTheLineIntoViewHighlighted) {
  const HitCase& c = GetParam();
  term.Send("s");
  ASSERT_TRUE(WaitForPrompt(term, "", ViewerFigure(c.lines)));
  term.Send(c.typed + Enter);
  ASSERT_TRUE(WaitForHitPage(term, page, c.topLine, c.hit));
  EXPECT_EQ(term.Text(25, 38, 20), c.position);
}

INSTANTIATE_TEST_SUITE_P(
    Search, SearchHitTest,
    testing::Values(
        HitCase{"LineOneComesToRowOne", 100, "Line 001", 1, 0, "       Line 1 of 100"},
        HitCase{"FirstOfSeveralHits", 100, "Line 07", 70, 69, "      Line 70 of 100"},
        // Untrimmed, the two blanks after the number are in no line.
        HitCase{"BlanksAroundTheTextAreDropped", 100, "  Line 060  ", 60, 59,
                "      Line 60 of 100"},
        // The end bound is 100 - 24 = 76: line 77 is the last hit brought to row 1; from
        // line 78 on the hit stays on the last page, lines 77 to 100.
        HitCase{"LastOneThatMovesToRowOne", 100, "Line 077", 77, 76, "      Line 77 of 100"},
        HitCase{"FirstOneHeldAtTheLastPage", 100, "Line 078", 78, 76, "      Line 77 of 100"},
        HitCase{"NearTheEndStopsAtTheLastPage", 100, "Line 080", 80, 76, "      Line 77 of 100"},
        HitCase{"LastLineComesToRow24", 100, "Line 100", 100, 76, "      Line 77 of 100"},
        // 25 lines: the end bound is 1.
        HitCase{"TwentyFiveLinesLineOneComesToRowOne", 25, "Line 001", 1, 0,
                "        Line 1 of 25"},
        HitCase{"TwentyFiveLinesHeldAtTheLastPage", 25, "Line 010", 10, 1, "        Line 2 of 25"},
        // No longer than the page: the article shows whole and the hit where it is.
        HitCase{"ShortArticleHitStaysOnItsRow", 20, "Line 005", 5, 0, std::string(20, ' ')},
        HitCase{"ShortArticleLineOneOnRowOne", 20, "Line 001", 1, 0, std::string(20, ' ')}),
    CaseName());

// ---- texts that are in no line

struct MissCase {
  const char* name;
  std::string cancelled;  // a prompt given up first, or empty
  std::string input;
  std::string shown;  // between "<" and ">" in the message
};

void PrintTo(const MissCase& c, std::ostream* os) { *os << c.name; }

class SearchMissTest : public ViewerCaseTest<MissCase> {};

// Each miss is met at TopLine 24: the page stays under the message, the bell rings once,
// and End, typed to leave the message, is the viewer's next command.
TEST_P(SearchMissTest, ReportsItRingsAndLeavesTheKeyToTheViewer) {
  const MissCase& c = GetParam();
  const std::string figure = ViewerFigure(100);
  term.Send(PgDn);
  ASSERT_TRUE(WaitForPage(term, article, 24));
  if (!c.cancelled.empty()) {
    term.Send(c.cancelled);
    ASSERT_TRUE(WaitForPage(term, article, 24));
  }
  EXPECT_EQ(term.Bells(), 0);

  term.Send(c.input);
  ASSERT_TRUE(WaitForMiss(term, c.shown, figure));
  EXPECT_TRUE(RowsShow(term, article, 24)) << term.Dump();
  EXPECT_EQ(term.Bells(), 1) << "BEL reached the terminal this many times";

  term.Send(End);
  EXPECT_TRUE(WaitForPage(term, article, 76));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Search, SearchMissTest,
    testing::Values(
        MissCase{"AgainBeforeAnySearch", "", "a", ""},
        MissCase{"AgainByCapitalA", "", "A", ""},
        // UTF-8 for CP437 0x83, which the viewer upper-cases to "A".
        MissCase{"AgainByACircumflex", "", "\xC3\xA2", ""},
        MissCase{"AgainAfterACancelledPrompt", "sLine 030" + Escape, "a", ""},
        MissCase{"EmptyField", "", "s" + Enter, ""},
        MissCase{"BlanksOnly", "", "s   " + Enter, ""},
        MissCase{"LowerCaseMissesCapitals", "", "sline 030" + Enter, "line 030"},
        // The 41st character is refused; the message then takes 79 columns.
        MissCase{"FullField", "", "s" + std::string(40, 'Q') + "R" + Enter, std::string(40, 'Q')}),
    CaseName());
// clang-format on

// ---- Again

// "needle" is in four lines; the last two both need TopLine 76, so an Again that went on
// from TopLine rather than from the hit would find line 90 twice.
Page NeedlePage() {
  Page page{Article{100}, {}};
  for (const int n : {3, 40, 90, 95}) {
    const std::string line = page.article.Line(n) + " needle";
    page.rewritten[n] = {line, line};
  }
  return page;
}

class SearchAgainTest : public SearchTest {
 protected:
  SearchAgainTest() : SearchTest(NeedlePage()) {}
};

TEST_F(SearchAgainTest, WalksThroughTheHitsThenKeepsReportingNotFound) {
  const std::string figure = ViewerFigure(100);
  ASSERT_TRUE(SearchFor(term, "needle", "needle", figure));
  ASSERT_TRUE(WaitForHitPage(term, page, 2, 3));

  struct Step {
    int topLine, hit;
  };
  for (const Step step : {Step{39, 40}, Step{76, 90}, Step{76, 95}}) {
    SCOPED_TRACE("Again to line " + std::to_string(step.hit));
    term.Send("a");
    ASSERT_TRUE(WaitForHitPage(term, page, step.topLine, step.hit));
  }
  EXPECT_EQ(term.Bells(), 0) << "a hit rang the bell";

  // After the last hit: not found, with the page left where Home put it.
  term.Send(Home);
  ASSERT_TRUE(WaitForHitPage(term, page, 0, 95));
  term.Send("a");
  ASSERT_TRUE(WaitForMiss(term, "needle", figure));
  EXPECT_TRUE(RowsWithHit(term, page, 0, 95)) << term.Dump();
  EXPECT_EQ(term.Bells(), 1);
  term.Send(End);
  ASSERT_TRUE(WaitForHitPage(term, page, 76, 95));

  // And again: the last hit stays highlighted; Enter leaves the message and does no more.
  term.Send("a");
  ASSERT_TRUE(WaitForMiss(term, "needle", figure));
  EXPECT_EQ(term.Bells(), 2);
  term.Send(Enter);
  ASSERT_TRUE(WaitForHitPage(term, page, 76, 95));
  term.Send(Up);
  EXPECT_TRUE(WaitForHitPage(term, page, 75, 95));
}

// ---- a letter typed as UTF-8

// é is 0x82 in code page 437; 0xE9 there is Θ, and "cafe" has a plain e. Line 20 would
// be a hit for the Latin-1 byte, line 10 for a dropped or unaccented letter.
Page CafePage() {
  Page page{Article{100}, {}};
  page.rewritten[10] = {"Line 010 cafe au lait", "Line 010 cafe au lait"};
  page.rewritten[20] = {"Line 020 caf\xE9 au lait", "Line 020 caf\u0398 au lait"};
  page.rewritten[30] = {"Line 030 caf\x82 au lait", "Line 030 caf\u00e9 au lait"};
  return page;
}

class SearchTypedUtf8Test : public SearchTest {
 protected:
  SearchTypedUtf8Test() : SearchTest(CafePage()) {}
};

TEST_F(SearchTypedUtf8Test, FindsTheLineHoldingItsCodePage437Byte) {
  const std::string figure = ViewerFigure(100);
  ASSERT_TRUE(SearchFor(term, "caf\xC3\xA9", "caf\u00e9", figure));
  EXPECT_TRUE(WaitForHitPage(term, page, 29, 30));
}

// ---- Escape in the prompt

class SearchCancelTest : public SearchTest {};

TEST_F(SearchCancelTest, EscapeLeavesThePageAndTheHit) {
  const std::string figure = ViewerFigure(100);
  term.Send("sLine 050" + Enter);
  ASSERT_TRUE(WaitForHitPage(term, page, 49, 50));
  // The hit stays highlighted as the page scrolls: line 50 on row 2.
  term.Send(Up);
  ASSERT_TRUE(WaitForHitPage(term, page, 48, 50));

  // A new prompt starts empty, whatever the last text was.
  term.Send("s");
  ASSERT_TRUE(WaitForPrompt(term, "", figure));
  term.Send("Line 060");
  ASSERT_TRUE(WaitForPrompt(term, "Line 060", figure));
  term.Send(Escape);
  ASSERT_TRUE(WaitForHitPage(term, page, 48, 50));
  EXPECT_EQ(term.Text(25, 38, 20), "      Line 49 of 100");
  EXPECT_FALSE(term.CursorVisible());

  // Still the viewer: a key scrolls; Escape was not taken as leaving it.
  term.Send(Down);
  ASSERT_TRUE(WaitForHitPage(term, page, 49, 50));

  // The cancel left the text empty: neither "Line 050" nor the typed "Line 060".
  term.Send("a");
  ASSERT_TRUE(WaitForMiss(term, "", figure));
  term.Send(Enter);
  EXPECT_TRUE(WaitForHitPage(term, page, 49, 50));
}

// ---- printing to "LPT1"

const char* const Lpt1Binary = KOVA_LPT1_BINARY;

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 100 lines with what a printer must get unchanged: colour codes, an incomplete code, an
// empty line, trailing blanks, a lone "@" and a code page 437 byte.
std::vector<std::string> CodedLines() {
  std::vector<std::string> lines;
  const Article plain{100};
  for (int n = 1; n <= 100; ++n) {
    std::string line = plain.Line(n);
    if (n % 10 == 0) line = "@X1E" + line;
    if (n % 7 == 0) line += " @X4Fwhite on red@X07 back";
    lines.push_back(line);
  }
  lines[32] = "";
  lines[49] = "Line 050 trailing blanks   ";
  lines[59] = "Line 060 caf\x82 50@ off";
  lines[99] = "Line 100 ends in @X1";
  return lines;
}

struct PrintCase {
  const char* name;
  std::vector<std::string> lines;
  std::string input;
  int copies;
};

void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class PrintTest : public testing::TestWithParam<PrintCase> {};

TEST_P(PrintTest, LptGetsEveryLineAsStoredWithCrLf) {
  const PrintCase& c = GetParam();
  const int count = static_cast<int>(c.lines.size());
  std::string article, expected;
  for (const std::string& line : c.lines) article += line + "\r\n";
  for (int i = 0; i < c.copies; ++i) expected += article;

  ViewerIssue issue;
  issue.dir.WriteFile("LPT1", "");
  const std::filesystem::path lpt1 = issue.dir.Path() / "LPT1";
  PtyTerminal term;
  ASSERT_TRUE(OpenWith(term, issue, article, count, Lpt1Binary));
  EXPECT_EQ(ReadAll(lpt1), "") << "printed before it was asked to";

  term.Send(c.input);
  const bool printed = term.WaitFor([&] { return ReadAll(lpt1) == expected; }, "LPT1 filled");
  const std::string got = ReadAll(lpt1);
  EXPECT_TRUE(printed) << "LPT1 holds " << got.size() << " bytes, not " << expected.size();
  EXPECT_EQ(got, expected);

  // The viewer goes on: its bar comes back, and it ends as usual.
  ASSERT_TRUE(WaitForBar(term, 0, count, "the viewer's bar after printing"));
  LeaveViewerAndProgram(term, issue);
  EXPECT_EQ(ReadAll(lpt1), expected) << "more was sent to the printer after the article";
}

INSTANTIATE_TEST_SUITE_P(
    Print, PrintTest,
    testing::Values(PrintCase{"OneLine", {"The only line"}, "p", 1},
                    PrintCase{"OneLineByCapitalP", {"The only line"}, "P", 1},
                    PrintCase{"HundredCodedLines", CodedLines(), "p", 1},
                    PrintCase{"ClickOnTheP", CodedLines(), LeftClick(32, 25), 1},
                    PrintCase{"ClickOnTheT", CodedLines(), LeftClick(36, 25), 1},
                    PrintCase{"TwiceAppends", CodedLines(), "pp", 2}),
    CaseName());

// ---- a printer that fails

enum class Printer { Missing, FifoWithoutReader, Linked, Directory };

struct FailureCase {
  const char* name;
  Printer printer;
  int code;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class PrintFailureTest : public testing::TestWithParam<FailureCase> {};

// The terminal is put back before the report is written, so it lands on the user's
// screen at the cursor.
TEST_P(PrintFailureTest, EndsWithTheRuntimeErrorOnTheUsersScreen) {
  const FailureCase& c = GetParam();
  constexpr int UserCursorRow = 10;
  const UserScreen user = MakeUserScreen(25, UserCursorRow, 1);
  ViewerIssue issue;
  const std::filesystem::path lpt1 = issue.dir.Path() / "LPT1";
  switch (c.printer) {
    case Printer::Missing: break;
    case Printer::FifoWithoutReader: ASSERT_EQ(mkfifo(lpt1.c_str(), 0600), 0); break;
    // A link is never followed, whatever it leads to.
    case Printer::Linked: std::filesystem::create_symlink("/dev/full", lpt1); break;
    case Printer::Directory: std::filesystem::create_directory(lpt1); break;
  }
  PtyTerminal term;
  PaintUserScreen(term, user);
  const Article article{100};
  ASSERT_TRUE(OpenWith(term, issue, article.Bytes(), 100, Lpt1Binary));

  ASSERT_TRUE(EndsWith(term, "p", c.code));
  const std::string report = TrimmedRow(term, UserCursorRow);
  const std::string start = "Runtime error " + std::to_string(c.code) + " at ";
  EXPECT_EQ(report.substr(0, start.size()), start) << term.Dump();
  EXPECT_GT(report.size(), start.size() + 1) << "no place given\n" << term.Dump();
  EXPECT_EQ(report.back(), '.') << term.Dump();
  EXPECT_TRUE(RowIsBanner(term, UserCursorRow - 1)) << term.Dump();
  EXPECT_TRUE(UserRowsIntact(term, user, {UserCursorRow - 1, UserCursorRow}));
  if (c.printer == Printer::Missing) {
    EXPECT_FALSE(std::filesystem::exists(lpt1)) << "the program made a file LPT1";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Print, PrintFailureTest,
    testing::Values(FailureCase{"NoPrinterIsNotReady", Printer::Missing, 152},
                    // Opening a FIFO that nobody reads must neither hang nor succeed.
                    FailureCase{"FifoWithoutReaderIsNotReady", Printer::FifoWithoutReader, 152},
                    FailureCase{"LinkedDeviceIsNotReady", Printer::Linked, 152},
                    FailureCase{"DirectoryIsAGeneralFailure", Printer::Directory, 162}),
    CaseName());

}  // namespace
}  // namespace kova::e2e
