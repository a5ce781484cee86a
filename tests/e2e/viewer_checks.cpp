/*
 * Works out what the article viewer should show and compares the terminal with it cell by cell.
 * Article supplies the text of each fixture line, and BarFor turns a top line and a line count
 * into the bar's expected position, marker and figure. RowsShow and BarShows hold these against
 * the screen, text before colours, and PageShows joins the two for WaitForPage. OpenArticle runs
 * the set-up in order: article file, menu, Enter, first page.
 */
#include "tests/e2e/viewer_checks.h"

#include <cstdio>
#include <sstream>

#include "tests/e2e/screen_checks.h"

namespace kova::e2e {

namespace {

constexpr int TextRows = 24;
constexpr int BarRow = 25;
constexpr long HeapBytes = 4L * 1024 * 1024;
constexpr long ScreenCopyBytes = 4000;
constexpr long LineBytes = 256;

// Each byte becomes one code point, so the input must be ASCII; a UTF-8 sequence would come out as
// several wrong characters.
std::u32string Widen(const std::string& ascii) {
  return std::u32string(ascii.begin(), ascii.end());
}

// Columns of the bar shown in yellow: the arrows, PgUp, PgDn and the first letters of
// Search, Again and Print; the marker's stars are added where there is a marker.
bool CommandHighlight(int col) {
  return col <= 4 || (col >= 6 && col <= 9) || (col >= 11 && col <= 14) || col == 17 || col == 25 ||
         col == 32;
}

}  // namespace

std::string Article::Line(int n) const {
  const int digits = count >= 10000 ? 5 : count >= 1000 ? 4 : 3;
  char number[16];
  std::snprintf(number, sizeof number, "%0*d", digits, n);
  std::string line = std::string("Line ") + number + " ";
  for (int i = 0; i < n % 23; ++i) line += static_cast<char>('a' + (n + i) % 26);
  return line;
}

std::string Article::Bytes() const {
  std::string bytes;
  // Runs to count, not Loaded(), so an article over the limit is written with its surplus lines.
  for (int n = 1; n <= count; ++n) bytes += Line(n) + "\r\n";
  return bytes;
}

std::string ViewerFigure(int lines) {
  // The division drops the remainder: 24 lines leave 4184160 bytes, shown as 4086k.
  return std::to_string((HeapBytes - ScreenCopyBytes - LineBytes * lines) / 1024) + "k";
}

BarState BarFor(int topLine, int lines) {
  BarState bar;
  // Row 1 shows line topLine + 1; an article longer than the page names it, of all its
  // lines, and is at its end when row 24 shows its last line.
  const bool longerThanPage = lines > TextRows;
  if (longerThanPage)
    bar.position = "Line " + std::to_string(topLine + 1) + " of " + std::to_string(lines);
  const bool atEnd = longerThanPage && topLine + TextRows == lines;
  bar.marker = atEnd ? Marker::End : topLine == 0 ? Marker::Top : Marker::None;
  bar.figure = ViewerFigure(lines);
  return bar;
}

testing::AssertionResult BarShows(const PtyTerminal& term, const BarState& bar) {
  std::u32string want = U"\u2191\u2193\u2192\u2190 PgUp PgDn  Search  Again  Print ";
  // Three blanks lead the position text, two when a five-digit count leaves room for no
  // more; it is padded on the left to 20 columns.
  std::string position;
  if (!bar.position.empty())
    position = (bar.position.size() + 3 <= 20 ? "   " : "  ") + bar.position;
  // An empty position still fills 20 blanks, which keeps the marker at columns 58 to 74. The size
  // test keeps the unsigned subtraction from wrapping.
  want += Widen(std::string(position.size() < 20 ? 20 - position.size() : 0, ' ') + position);
  if (bar.marker == Marker::Top) want += U"  * Top of file *";
  if (bar.marker == Marker::End) want += U"  * End of file *";
  // Pad to the full width first, since the figure is laid over the last columns: "4067k" takes 76
  // to 80.
  want.resize(80, U' ');
  want.replace(80 - bar.figure.size(), bar.figure.size(), Widen(bar.figure));

  const std::string shown = term.RowText(BarRow);
  if (shown != ToUtf8(want)) {
    return testing::AssertionFailure()
           << "the bar shows\n  \"" << shown << "\"\nnot\n  \"" << ToUtf8(want) << "\"";
  }
  const bool stars = bar.marker != Marker::None;
  for (int col = 1; col <= 80; ++col) {
    const Cell cell = term.CellAt(BarRow, col);
    const bool yellow = CommandHighlight(col) || (stars && (col == 60 || col == 74));
    const int fg = yellow ? Yellow : White;
    // A blank shows no foreground, so only its background counts.
    const bool blank = want[static_cast<std::size_t>(col - 1)] == U' ';
    if (cell.bgIndex != Blue || (!blank && cell.fgIndex != fg) || cell.blink || cell.reverse) {
      return testing::AssertionFailure()
             << "bar column " << col << " ('" << term.Text(BarRow, col, 1) << "') is colour "
             << cell.fgIndex << " on " << cell.bgIndex << (cell.blink ? " blinking" : "")
             << (cell.reverse ? " reversed" : "") << ", not " << fg << " on " << Blue;
    }
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult RowsShow(const PtyTerminal& term, const Article& article, int topLine,
                                  int first, int last) {
  for (int row = first; row <= last; ++row) {
    const int n = topLine + row;
    // Loaded() is the bound because lines past the limit never reach the screen; their rows must
    // be blank.
    std::string want = n >= 1 && n <= article.Loaded() ? article.Line(n) : "";
    // Taken before padding, so blanks belonging to the line itself still have their foreground
    // checked, and only the fill after it is exempt.
    const std::size_t length = want.size();
    want.resize(80, ' ');
    const std::string shown = term.RowText(row);
    if (shown != want) {
      return testing::AssertionFailure() << "row " << row << " shows\n  \"" << shown
                                         << "\"\nnot line " << n << "\n  \"" << want << "\"";
    }
    for (int col = 1; col <= 80; ++col) {
      const Cell cell = term.CellAt(row, col);
      const bool blank = col > static_cast<int>(length);
      if (cell.bgIndex != Black || (!blank && cell.fgIndex != LightGrey)) {
        return testing::AssertionFailure()
               << "row " << row << " col " << col << " is colour " << cell.fgIndex << " on "
               << cell.bgIndex << ", not " << LightGrey << " on " << Black;
      }
    }
  }
  return testing::AssertionSuccess();
}

namespace {

testing::AssertionResult PageShows(const PtyTerminal& term, const Article& article, int topLine) {
  if (auto rows = RowsShow(term, article, topLine, 1, TextRows); !rows) return rows;
  return BarShows(term, BarFor(topLine, article.Loaded()));
}

}  // namespace

testing::AssertionResult WaitForPage(PtyTerminal& term, const Article& article, int topLine) {
  std::ostringstream what;
  what << "the page of TopLine " << topLine << " (rows showing lines " << topLine + 1 << " to "
       << topLine + TextRows << ")";
  return term.WaitForCheck([&] { return PageShows(term, article, topLine); }, what.str());
}

int ShownTopLine(const PtyTerminal& term) {
  std::istringstream position(term.Text(BarRow, 38, 20));
  std::string word;
  int line = -1;
  if (position >> word >> line && word == "Line" && line >= 1) return line - 1;
  return -1;
}

// Column and row count from 1. Only the final letter tells a press, M, from a release, m.
std::string LeftPress(int col, int row) {
  return "\x1b[<0;" + std::to_string(col) + ";" + std::to_string(row) + "M";
}

std::string LeftRelease(int col, int row) {
  return "\x1b[<0;" + std::to_string(col) + ";" + std::to_string(row) + "m";
}

ViewerIssue::ViewerIssue(const std::string& articleFile)
    : fileName(articleFile), menu{1, 20, "Contents", {"The article"}} {
  // The "1,20" here and the position in menu must change together. The article file itself is not
  // written, so a test can leave it missing.
  dir.WriteIndex({"1,20", "", menu.header, ViewerWelcome, fileName + ";" + menu.titles[0]});
}

testing::AssertionResult StartAtMenu(PtyTerminal& term, const ViewerIssue& issue,
                                     const char* binary) {
  return StartAtMenu(term, issue.dir, issue.menu, FreeNoTitle, binary);
}

// Not for articles over MaxArticleLines: the viewer opens those with a notice in place of the bar,
// and the wait for the normal first page would fail.
testing::AssertionResult OpenArticle(PtyTerminal& term, const ViewerIssue& issue,
                                     const Article& article) {
  issue.dir.WriteFile(issue.fileName, article.Bytes());
  if (auto menu = StartAtMenu(term, issue); !menu) return menu;
  term.Send(KeyEnter);
  return WaitForPage(term, article, 0);
}

// Here lines is the loaded count, at most MaxArticleLines. Only pass or fail is handed on, so a
// timeout is described by what, not by the differing column.
testing::AssertionResult WaitForBar(PtyTerminal& term, int topLine, int lines,
                                    const std::string& what) {
  return term.WaitFor(
      [&] { return static_cast<bool>(BarShows(term, BarFor(topLine, lines))); },
      what.empty() ? "the viewer's bar at TopLine " + std::to_string(topLine) : what);
}

}  // namespace kova::e2e
