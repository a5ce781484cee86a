#include "viewer_checks.h"

#include <cstdio>
#include <sstream>

#include "screen_checks.h"

namespace kova::e2e {

namespace {

constexpr int kTextRows = 24;
constexpr int kBarRow = 25;
constexpr long kHeapBytes = 4L * 1024 * 1024;
constexpr long kScreenCopyBytes = 4000;
constexpr long kLineBytes = 256;

std::u32string Widen(const std::string& ascii) { return std::u32string(ascii.begin(), ascii.end()); }

std::string Narrow(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string Narrow(const std::u32string& text) {
  std::string out;
  for (const char32_t c : text) out += Narrow(c);
  return out;
}

// Columns of the bar shown in yellow: the arrows, PgUp, PgDn and the first letters of
// Search, Again and Print; the marker's stars are added where there is a marker.
bool CommandHighlight(int col) {
  return col <= 4 || (col >= 6 && col <= 9) || (col >= 11 && col <= 14) || col == 17 ||
         col == 25 || col == 32;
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
  for (int n = 1; n <= count; ++n) bytes += Line(n) + "\r\n";
  return bytes;
}

std::string ViewerFigure(int lines) {
  return std::to_string((kHeapBytes - kScreenCopyBytes - kLineBytes * lines) / 1024) + "k";
}

BarState BarFor(int topLine, int lines) {
  BarState bar;
  if (lines >= 26) bar.position = "Line " + std::to_string(topLine) + " of " + std::to_string(lines - 25);
  bar.marker = topLine + 25 == lines ? Marker::End : topLine == 1 ? Marker::Top : Marker::None;
  bar.figure = ViewerFigure(lines);
  return bar;
}

testing::AssertionResult BarShows(const PtyTerminal& term, const BarState& bar) {
  std::u32string want = U"\u2191\u2193\u2192\u2190 PgUp PgDn  Search  Again  Print ";
  // Three blanks lead the position text; it is padded on the left to 20 columns.
  const std::string position = bar.position.empty() ? "" : "   " + bar.position;
  want += Widen(std::string(position.size() < 20 ? 20 - position.size() : 0, ' ') + position);
  if (bar.marker == Marker::Top) want += U"  * Top of file *";
  if (bar.marker == Marker::End) want += U"  * End of file *";
  want.resize(80, U' ');
  want.replace(80 - bar.figure.size(), bar.figure.size(), Widen(bar.figure));

  const std::string shown = term.RowText(kBarRow);
  if (shown != Narrow(want)) {
    return testing::AssertionFailure() << "the bar shows\n  \"" << shown << "\"\nnot\n  \""
                                       << Narrow(want) << "\"";
  }
  const bool stars = bar.marker != Marker::None;
  for (int col = 1; col <= 80; ++col) {
    const Cell cell = term.CellAt(kBarRow, col);
    const bool yellow = CommandHighlight(col) || (stars && (col == 60 || col == 74));
    const int fg = yellow ? kYellow : kWhite;
    // A blank shows no foreground, so only its background counts.
    const bool blank = want[static_cast<std::size_t>(col - 1)] == U' ';
    if (cell.bgIndex != kBlue || (!blank && cell.fgIndex != fg) || cell.blink || cell.reverse) {
      return testing::AssertionFailure()
             << "bar column " << col << " ('" << term.Text(kBarRow, col, 1) << "') is colour "
             << cell.fgIndex << " on " << cell.bgIndex << (cell.blink ? " blinking" : "")
             << (cell.reverse ? " reversed" : "") << ", not " << fg << " on " << kBlue;
    }
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult RowsShow(const PtyTerminal& term, const Article& article, int topLine,
                                  int first, int last) {
  for (int row = first; row <= last; ++row) {
    const int n = topLine + row;
    std::string want = n >= 1 && n <= article.Loaded() ? article.Line(n) : "";
    const std::size_t length = want.size();
    want.resize(80, ' ');
    const std::string shown = term.RowText(row);
    if (shown != want) {
      return testing::AssertionFailure()
             << "row " << row << " shows\n  \"" << shown << "\"\nnot line " << n << "\n  \""
             << want << "\"";
    }
    for (int col = 1; col <= 80; ++col) {
      const Cell cell = term.CellAt(row, col);
      const bool blank = col > static_cast<int>(length);
      if (cell.bgIndex != kBlack || (!blank && cell.fgIndex != kLightGrey)) {
        return testing::AssertionFailure() << "row " << row << " col " << col << " is colour "
                                           << cell.fgIndex << " on " << cell.bgIndex
                                           << ", not " << kLightGrey << " on " << kBlack;
      }
    }
  }
  return testing::AssertionSuccess();
}

namespace {

testing::AssertionResult PageShows(const PtyTerminal& term, const Article& article, int topLine) {
  if (auto rows = RowsShow(term, article, topLine, 1, kTextRows); !rows) return rows;
  return BarShows(term, BarFor(topLine, article.Loaded()));
}

}  // namespace

testing::AssertionResult WaitForPage(PtyTerminal& term, const Article& article, int topLine) {
  std::ostringstream what;
  what << "the page of TopLine " << topLine << " (rows showing lines " << topLine + 1 << " to "
       << topLine + kTextRows << ")";
  return term.WaitForCheck([&] { return PageShows(term, article, topLine); }, what.str());
}

int ShownTopLine(const PtyTerminal& term) {
  std::istringstream position(term.Text(kBarRow, 38, 20));
  std::string word;
  int line = -1;
  if (position >> word >> line && word == "Line") return line;
  return -1;
}

std::string LeftPress(int col, int row) {
  return "\x1b[<0;" + std::to_string(col) + ";" + std::to_string(row) + "M";
}

std::string LeftRelease(int col, int row) {
  return "\x1b[<0;" + std::to_string(col) + ";" + std::to_string(row) + "m";
}

ViewerIssue::ViewerIssue(const std::string& fileName)
    : fileName(fileName), menu{1, 20, "Contents", {"The article"}} {
  dir.WriteIndex({"1,20", "", menu.header, kViewerWelcome, fileName + ";" + menu.titles[0]});
}

testing::AssertionResult StartAtMenu(PtyTerminal& term, const ViewerIssue& issue) {
  term.Start(issue.dir.Path());
  if (auto bar = WaitForWelcomeBar(term, kFreeNoTitle); !bar) return bar;
  return WaitForMenu(term, issue.menu, {});
}

testing::AssertionResult OpenArticle(PtyTerminal& term, const ViewerIssue& issue,
                                     const Article& article) {
  issue.dir.WriteFile(issue.fileName, article.Bytes());
  if (auto menu = StartAtMenu(term, issue); !menu) return menu;
  term.Send(kKeyEnter);
  return WaitForPage(term, article, 1);
}

}  // namespace kova::e2e
