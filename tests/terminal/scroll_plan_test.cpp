// Which scroll the writer sends, planned on a small grid: 6 rows of 10 cells, rows 1 to 5
// the text rows that may scroll, row 6 the message line.
#include "platform/terminal/scroll_plan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace kova::platform::terminal {

void PrintTo(const ScrollPlan& p, std::ostream* os) {
  if (p.shift == 0) {
    *os << "no scroll";
  } else {
    *os << "rows " << p.top << "-" << p.last << (p.shift > 0 ? " up " : " down ")
        << (p.shift > 0 ? p.shift : -p.shift);
  }
}

namespace {

constexpr int Cols = 10;
constexpr std::uint32_t Unknown = 0xFFFFFFFFu;

using Rows = std::vector<std::string>;

// Text line `n`: ten cells of one letter, so two lines differ in every cell.
std::string Line(int n) { return std::string(Cols, static_cast<char>('a' + n)); }
const std::string Message(Cols, 'M');

// The text rows from line `first` on, and the message line.
Rows Page(int first) {
  Rows rows;
  for (int n = first; n < first + 5; ++n) rows.push_back(Line(n));
  rows.push_back(Message);
  return rows;
}

// The cells of `rows`, each in light grey; an empty row is cells whose look is not known.
std::vector<std::uint32_t> Cells(const Rows& rows) {
  std::vector<std::uint32_t> cells;
  for (const std::string& row : rows) {
    for (int c = 0; c < Cols; ++c) {
      cells.push_back(row.empty() ? Unknown
                                  : static_cast<std::uint8_t>(row[static_cast<std::size_t>(c)]) |
                                        std::uint32_t{0x07} << 8);
    }
  }
  return cells;
}

const ScrollPlan None{};
constexpr ScrollPlan Up(int top, int last, int count) { return {top, last, count}; }
constexpr ScrollPlan Down(int top, int last, int count) { return {top, last, -count}; }

struct PlanCase {
  const char* name;
  Rows shown, wanted;
  ScrollPlan plan;
  int bottom = 5;
  ScrollCosts costs = {};
  std::uint32_t blank = Unknown;  // what rows brought in are filled with
  int partTop = 0, partLast = 0;  // a part region still set
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

// The rows of a menu: a title, a window of three items, a footer, the message line.
Rows Menu(int first) {
  return {std::string(Cols, 'T'), Line(first), Line(first + 1), Line(first + 2),
          std::string(Cols, 'F'), Message};
}

// Four rows of A and one of B above one row of B and one of C: the scroll up by one leaves
// only the C row to write, and saves its own cost and `differ` cells more (A and B differ in
// 4 + `differ` cells).
Rows Before(int differ) {
  const std::string a(Cols, 'A');
  const std::string b = std::string(static_cast<std::size_t>(4 + differ), 'B') +
                        std::string(static_cast<std::size_t>(Cols - 4 - differ), 'A');
  return {a, a, a, a, b, Message};
}
Rows After(int differ) {
  Rows rows = Before(differ);
  rows[3] = rows[4];
  rows[4] = std::string(Cols, 'C');
  return rows;
}

// A light grey blank, and the costs of a terminal that erases a row's tail in 3 bytes.
constexpr std::uint32_t Blank = ' ' | std::uint32_t{0x07} << 8;
constexpr ScrollCosts Erasing{10, 6, 16, 3, 5};

// Short rows over long ones: in place, each needs its tail erased.
Rows ShortRows() {
  return {"bc        ", "de        ", "fg        ", "hi        ", "jk        ", Message};
}

// clang-format off
const PlanCase PlanCases[] = {
    {"NothingChanged", Page(1), Page(1), None},
    {"UpByOne", Page(1), Page(2), Up(1, 5, 1)},
    {"UpByThree", Page(1), Page(4), Up(1, 5, 3)},
    {"DownByOne", Page(2), Page(1), Down(1, 5, 1)},
    {"DownByTwo", Page(3), Page(1), Down(1, 5, 2)},
    // No row in common: every row is written.
    {"AWholePage", Page(1), Page(6), None},
    // One row in common is no sign of a scroll by four.
    {"AllButOneRow", Page(1), Page(5), None},
    {"TwoCellsOfOneRow", Page(1),
     {Line(1), Line(2), "ddxxdddddd", Line(4), Line(5), Message}, None},
    {"EveryRowNew", Page(1), {"pqpqpqpqpq", "rsrsrsrsrs", "tututututu", "vwvwvwvwvw", "xyxyxyxyxy",
     Message}, None},
    {"NothingKnownYet", {"", "", "", "", "", ""}, Page(2), None},
    // The message line moves with the text rows only where the plan covers it: it never does.
    {"TheMessageRowStaysOutside", {Line(1), Line(2), Line(3), Line(4), Line(5), Line(6)},
     {Line(2), Line(3), Line(4), Line(5), Line(6), Line(7)}, Up(1, 5, 1)},
    {"ARegionOfOneRow", Page(1), Page(2), None, 1},
    {"AShorterRegion", Page(1), {Line(2), Line(3), Line(4), Line(5), Line(6), Message},
     Up(1, 3, 1), 3},
    // A list scrolling in a window across a still title and footer.
    {"AWindowUpByOne", Menu(1), Menu(2), Up(2, 4, 1)},
    {"AWindowDownByOne", Menu(2), Menu(1), Down(2, 4, 1)},
    // Up and down leave as much to write: up, tried first, is kept.
    {"UpAndDownAlike", {Line(1), Line(2), Line(1), Line(2), Line(1), Message},
     {Line(2), Line(1), Line(2), Line(1), Line(2), Message}, Up(1, 5, 1)},
    // A scroll that saves no more than it costs is not sent; one more cell and it is.
    {"SavesJustItsCost", Before(0), After(0), None},
    {"SavesACellMore", Before(1), After(1), Up(1, 5, 1)},
    // The costs are the caller's: a dearer scroll or part scroll is not worth it here.
    {"ADearScroll", Page(1), Page(2), None, 5, {100, 6, 16}},
    {"ADearPartScroll", Menu(1), Menu(2), None, 5, {10, 6, 100}},
    // A page on: scrolled out first, every row comes in blank and no tail needs erasing.
    {"ANewPageScrollsOutFirst", Page(1), ShortRows(), Up(1, 5, 5), 5, Erasing, Blank},
    // Without a known blank, or an erasure to save, it is written in place.
    {"ANewPageWithoutAKnownBlank", Page(1), ShortRows(), None, 5, Erasing},
    {"ANewPageWithoutErasures", Page(1), ShortRows(), None, 5, {}, Blank},
    // Rows as long as those shown need no erasure: in place is as cheap.
    {"ANewPageOfLongRows", Page(1), Page(6), None, 5, Erasing, Blank},
    // A part region still set from the last move costs nothing to use again...
    {"APartRegionStillSet", Menu(1), Menu(2), Up(2, 4, 1), 5, {10, 6, 100}, Unknown, 2, 4},
    // ... but another must be set as any.
    {"AnotherPartRegionSet", Menu(1), Menu(2), None, 5, {10, 6, 100}, Unknown, 2, 3},
};
// clang-format on

class ScrollPlanning : public ::testing::TestWithParam<PlanCase> {};

TEST_P(ScrollPlanning, ThePlanThatLeavesLeastToWrite) {
  const PlanCase& c = GetParam();
  for (const Rows* rows : {&c.shown, &c.wanted}) {
    ASSERT_EQ(rows->size(), 6u);
    for (const std::string& row : *rows) ASSERT_TRUE(row.empty() || row.size() == Cols) << row;
  }
  const std::vector<std::uint32_t> shown = Cells(c.shown), wanted = Cells(c.wanted);
  std::vector<std::uint64_t> hashes;
  const ScrollGrids grids{shown, wanted, Cols, c.bottom, c.blank, c.partTop, c.partLast};
  EXPECT_EQ(PlanScroll(grids, c.costs, hashes), c.plan);
  // The room kept from a plan on a taller grid changes nothing.
  hashes.assign(100, 12345);
  EXPECT_EQ(PlanScroll(grids, c.costs, hashes), c.plan);
  // Nor does a shift the caller believes the rows made, right or wrong.
  for (int likely : {1, -1, 2}) {
    ScrollGrids told = grids;
    told.likelyShift = likely;
    EXPECT_EQ(PlanScroll(told, c.costs, hashes), c.plan) << "told " << likely;
  }
}

// A page moved a line either way, its rows drawn from a few lines so that rows repeat,
// blanks among them: told the shift, the plan is the one found without being told.
TEST(ScrollPlanTold, TheShiftTheRowsMadeGivesTheSamePlan) {
  const std::vector<std::string> lines = {Line(0), Line(1), std::string(Cols, ' '), "ab        ",
                                          "abcdefgh  "};
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  std::vector<std::uint64_t> hashes;
  for (int round = 0; round < 4000; ++round) {
    // Seven lines; the shown page is lines 1-5, the wanted one 0-4 or 2-6.
    Rows text;
    for (int i = 0; i < 7; ++i)
      text.push_back(lines[next(static_cast<std::uint32_t>(lines.size()))]);
    const int shift = round % 2 == 0 ? 1 : -1;
    Rows shown(text.begin() + 1, text.begin() + 6),
        wanted(text.begin() + 1 + shift, text.begin() + 6 + shift);
    shown.push_back(Message);
    wanted.push_back(Message);
    const std::vector<std::uint32_t> shownCells = Cells(shown), wantedCells = Cells(wanted);
    const bool erasing = round % 4 < 2;
    const ScrollCosts costs = erasing ? Erasing : ScrollCosts{};
    ScrollGrids grids{shownCells, wantedCells, Cols, 5, erasing ? Blank : Unknown, 0, 0};
    const ScrollPlan searched = PlanScroll(grids, costs, hashes);
    grids.likelyShift = shift;
    ASSERT_EQ(PlanScroll(grids, costs, hashes), searched) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Grids, ScrollPlanning, ::testing::ValuesIn(PlanCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace kova::platform::terminal
