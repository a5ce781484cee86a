// The article viewer as the end-to-end tests expect to see it: fixture articles whose
// rows say which line they hold, the command bar with its position text and marker, and
// an issue whose menu opens the article with Enter.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/issue_dir.h"
#include "tests/e2e/menu_checks.h"
#include "tests/e2e/pty_terminal.h"

namespace kova::e2e {

// The most lines the viewer loads; lines after these are ignored.
inline constexpr int MaxArticleLines = 10000;

// `count` numbered lines: "Line 007 " and a run of letters of a length that differs from
// line to line, so a row holding the wrong line, or a line cut or shifted, shows.
struct Article {
  int count = 0;

  std::string Line(int n) const;
  std::string Bytes() const;  // every line ended by CR LF
  int Loaded() const { return count < MaxArticleLines ? count : MaxArticleLines; }
};

// The free-memory figure while `lines` lines are loaded: the 4 MiB heap less the copy of
// the user's screen and one 256-byte block per line, in whole KiB.
std::string ViewerFigure(int lines);

enum class Marker { None, Top, End };

// What the viewer's message line shows besides the fixed command words.
struct BarState {
  std::string position;  // "Line 3 of 100", or empty
  Marker marker = Marker::None;
  std::string figure;
};
// The bar for `topLine` in an article of `lines` lines.
BarState BarFor(int topLine, int lines);

// Every cell of row 25: the arrows, PgUp and PgDn in yellow, the S, A and P of the
// three words in yellow and their rest in white, the position text ending in column 57,
// the marker's stars in yellow, the figure ending in column 80, all on blue.
testing::AssertionResult BarShows(const PtyTerminal& term, const BarState& bar);

// Text rows `first` to `last` show the lines of `topLine` (row r holds line topLine + r)
// in light grey on black, blank rows for lines outside the article.
testing::AssertionResult RowsShow(const PtyTerminal& term, const Article& article, int topLine,
                                  int first = 1, int last = 24);

// Rows 1-24 and the bar for `topLine`; waits until they show, then checks again once
// output has paused, so a page passing by on its way elsewhere does not count.
testing::AssertionResult WaitForPage(PtyTerminal& term, const Article& article, int topLine);

// The TopLine the shown position text gives (its first line shown, less one), or -1 when
// there is none.
int ShownTopLine(const PtyTerminal& term);

// The left button's press and release as separate SGR reports, for a held button.
std::string LeftPress(int col, int row);
std::string LeftRelease(int col, int row);

// An issue of one article, `fileName`, listed in a one-item menu at the foot of the
// screen (rows 20-22), so after leaving an article most of its last page stays in view.
struct ViewerIssue {
  explicit ViewerIssue(const std::string& articleFile = "ARTICLE.TXT");

  std::string fileName;
  MenuLayout menu;
  IssueDir dir;
};
inline constexpr char ViewerWelcome[] = "Welcome to the viewer test";

// Starts kova (or `binary`, another build of it) on `issue` and waits for its menu.
testing::AssertionResult StartAtMenu(PtyTerminal& term, const ViewerIssue& issue,
                                     const char* binary = nullptr);

// Writes `article` as the issue's article, starts kova, opens the article with Enter and
// waits for its first page, TopLine 0.
testing::AssertionResult OpenArticle(PtyTerminal& term, const ViewerIssue& issue,
                                     const Article& article);

// Waits for the bar of `topLine` in an article of `lines` lines, whatever the rows show.
testing::AssertionResult WaitForBar(PtyTerminal& term, int topLine, int lines,
                                    const std::string& what = {});

// kova on a ViewerIssue with its article of `lines` numbered lines open at TopLine 0.
// `Base` is testing::Test, or testing::TestWithParam<Case> for a table of cases whose
// fixture may take the size from GetParam() in its constructor.
template <class Base>
class ViewerFixture : public Base {
 protected:
  explicit ViewerFixture(int lines = 100) : article{lines} {}
  void SetUp() override { ASSERT_TRUE(OpenArticle(term, issue, article)); }

  ViewerIssue issue;
  PtyTerminal term;
  const Article article;
};

using ViewerTest = ViewerFixture<testing::Test>;
template <class Case>
using ViewerCaseTest = ViewerFixture<testing::TestWithParam<Case>>;

}  // namespace kova::e2e
