// How the scroll commands and a search hit move TopLine on pages of R text rows, at the
// bounds of the article: an article shorter than the page, as tall, one and two lines
// taller, and four pages long.
#include "viewer/scroll_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kova {
namespace {

using viewer::LineNumber;
using viewer::PageRules;

// The spelled-out walks on the 25-row screen's page of 24 rows.
TEST(ScrollRules, MoveTopLineOnThePageOf24Rows) {
  using Rule = LineNumber (PageRules::*)(LineNumber, LineNumber) const;
  const struct {
    const char* name;
    Rule rule;
    LineNumber count;
    std::vector<LineNumber> tops;  // start, then after each application
  } cases[] = {
      {"page down, 100", &PageRules::PageDown, 100, {0, 24, 48, 72, 76, 76}},
      {"page up, 100", &PageRules::PageUp, 100, {76, 52, 28, 4, 0, 0}},
      {"page up from 23", &PageRules::PageUp, 100, {23, 0}},
      {"page up from 24", &PageRules::PageUp, 100, {24, 0}},
      {"page up from 25", &PageRules::PageUp, 100, {25, 1}},
      {"line down, 100", &PageRules::LineDown, 100, {74, 75, 76, 76}},
      {"line up, 100", &PageRules::LineUp, 100, {2, 1, 0, 0}},
      {"end, 100", &PageRules::Bottom, 100, {40, 76}},
      {"home, 100", &PageRules::Top, 100, {40, 0}},
      {"line down, 26", &PageRules::LineDown, 26, {0, 1, 2, 2}},
      {"end, 26", &PageRules::Bottom, 26, {0, 2}},
      {"line down, 25", &PageRules::LineDown, 25, {0, 1, 1}},
      {"page down, 25", &PageRules::PageDown, 25, {0, 1, 1}},
      {"end, 25", &PageRules::Bottom, 25, {0, 1}},
      {"home, 25", &PageRules::Top, 25, {1, 0}},
      {"page up, 25", &PageRules::PageUp, 25, {1, 0}},
      {"line up, 25", &PageRules::LineUp, 25, {1, 0, 0}},
      {"end, 10000", &PageRules::Bottom, 10000, {0, 9976}},
  };
  const PageRules rules{24};
  for (const auto& c : cases) {
    for (std::size_t i = 1; i < c.tops.size(); ++i)
      EXPECT_EQ((rules.*c.rule)(c.tops[i - 1], c.count), c.tops[i]) << c.name << ", step " << i;
  }
}

// Each command from the top and from the end of articles around the page's height, at
// each height the screen is tested at (12, 24, 25 and 50 rows).
TEST(ScrollRules, EachCommandAtTheBoundsOfEachPageHeight) {
  const struct {
    LineNumber rows, count;
    LineNumber end;                           // End from the top
    LineNumber downFromTop;                   // Down from TopLine 0
    LineNumber downAtEnd;                     // Down from End
    LineNumber upAtEnd;                       // Up from End
    LineNumber pageDowns[2];                  // Page Down twice from the top
    LineNumber pageUpAtEnd;                   // Page Up from End
    LineNumber hitFirst, hitMiddle, hitLast;  // a hit on line 1, count / 2, count
  } cases[] = {
      {11, 10, 0, 0, 0, 0, {0, 0}, 0, 0, 0, 0},
      {11, 11, 0, 0, 0, 0, {0, 0}, 0, 0, 0, 0},
      {11, 12, 1, 1, 1, 0, {1, 1}, 0, 0, 1, 1},
      {11, 13, 2, 1, 2, 1, {2, 2}, 0, 0, 2, 2},
      {11, 44, 33, 1, 33, 32, {11, 22}, 22, 0, 21, 33},
      {23, 22, 0, 0, 0, 0, {0, 0}, 0, 0, 0, 0},
      {23, 23, 0, 0, 0, 0, {0, 0}, 0, 0, 0, 0},
      {23, 24, 1, 1, 1, 0, {1, 1}, 0, 0, 1, 1},
      {23, 25, 2, 1, 2, 1, {2, 2}, 0, 0, 2, 2},
      {23, 92, 69, 1, 69, 68, {23, 46}, 46, 0, 45, 69},
      {24, 23, 0, 0, 0, 0, {0, 0}, 0, 0, 0, 0},
      {24, 24, 0, 0, 0, 0, {0, 0}, 0, 0, 0, 0},
      {24, 25, 1, 1, 1, 0, {1, 1}, 0, 0, 1, 1},
      {24, 26, 2, 1, 2, 1, {2, 2}, 0, 0, 2, 2},
      {24, 96, 72, 1, 72, 71, {24, 48}, 48, 0, 47, 72},
      {49, 48, 0, 0, 0, 0, {0, 0}, 0, 0, 0, 0},
      {49, 49, 0, 0, 0, 0, {0, 0}, 0, 0, 0, 0},
      {49, 50, 1, 1, 1, 0, {1, 1}, 0, 0, 1, 1},
      {49, 51, 2, 1, 2, 1, {2, 2}, 0, 0, 2, 2},
      {49, 196, 147, 1, 147, 146, {49, 98}, 98, 0, 97, 147},
  };
  for (const auto& c : cases) {
    const PageRules rules{c.rows};
    const LineNumber n = c.count;
    SCOPED_TRACE(testing::Message() << "R " << c.rows << ", " << n << " lines");
    EXPECT_EQ(rules.Bottom(0, n), c.end);
    EXPECT_EQ(rules.LineDown(0, n), c.downFromTop);
    EXPECT_EQ(rules.LineDown(c.end, n), c.downAtEnd);
    EXPECT_EQ(rules.LineUp(c.end, n), c.upAtEnd);
    EXPECT_EQ(rules.PageDown(0, n), c.pageDowns[0]);
    EXPECT_EQ(rules.PageDown(c.pageDowns[0], n), c.pageDowns[1]);
    EXPECT_EQ(rules.PageUp(c.end, n), c.pageUpAtEnd);
    EXPECT_EQ(rules.ForHit(1, n), c.hitFirst);
    EXPECT_EQ(rules.ForHit(n / 2, n), c.hitMiddle);
    EXPECT_EQ(rules.ForHit(n, n), c.hitLast);
    // The top is the top whatever the article.
    EXPECT_EQ(rules.Top(c.end, n), 0);
    EXPECT_EQ(rules.LineUp(0, n), 0);
    EXPECT_EQ(rules.PageUp(0, n), 0);
  }
}

// Page Up near the top: a step of R that would pass line 1 stops on it.
TEST(ScrollRules, PageUpNearTheTopStopsOnLineOne) {
  for (LineNumber rows : {11, 23, 24, 49}) {
    const PageRules rules{rows};
    const LineNumber count = 4 * rows;
    const struct {
      LineNumber from, to;
    } steps[] = {{1, 0}, {rows - 1, 0}, {rows, 0}, {rows + 1, 1}, {rows + 2, 2}};
    for (const auto& s : steps)
      EXPECT_EQ(rules.PageUp(s.from, count), s.to) << "R " << rows << ", from " << s.from;
  }
}

// A window made taller or shorter at the end of an article: TopLine is held so that the
// last line stays on the new row R, and held tops are left alone.
TEST(ScrollRules, HoldKeepsTheLastLineOnTheLastRowAfterAChangeOfHeight) {
  const struct {
    LineNumber rows, count, top, held;
  } cases[] = {
      {24, 100, 76, 76},  // already at the end
      {49, 100, 76, 51},  // grown: more of the end comes into view
      {49, 30, 6, 0},     // grown past the article: it shows whole
      {11, 100, 76, 76},  // shrunk: the page stays where it was
      {11, 100, 95, 89}, {24, 100, -3, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PageRules{c.rows}.Hold(c.top, c.count), c.held)
        << "R " << c.rows << ", " << c.count << " lines, from " << c.top;
}

// Page Down from the top to the end shows every line, none skipped, and ends where End
// does, with the last line on row R.
TEST(ScrollRules, PageDownThroughAWholeArticleShowsEveryLine) {
  for (LineNumber rows : {11, 23, 24, 42, 49}) {
    const PageRules rules{rows};
    for (LineNumber count : {rows - 1, rows, rows + 1, rows + 2, 2 * rows + 1, 100, 1000}) {
      LineNumber top = 0;
      LineNumber lastShown = std::min(top + rows, count);  // row R shows line TopLine + R
      for (int step = 0; step < 1000; ++step) {
        const LineNumber next = rules.PageDown(top, count);
        if (next == top) break;
        EXPECT_LE(next + 1, lastShown + 1)
            << "R " << rows << ", " << count << " lines, from " << top << ": lines skipped";
        EXPECT_GT(next, top) << "R " << rows << ", " << count << " lines: the page moved up";
        top = next;
        lastShown = std::min(top + rows, count);
      }
      EXPECT_EQ(top, rules.Bottom(0, count)) << "R " << rows << ", " << count << " lines";
      EXPECT_EQ(lastShown, count) << "R " << rows << ", " << count << " lines";
    }
  }
}

}  // namespace
}  // namespace kova
