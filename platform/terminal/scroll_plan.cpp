#include "platform/terminal/scroll_plan.h"

#include <algorithm>
#include <cstddef>

namespace kova::platform::terminal {

namespace {

// The grids by row, from 1.
class Rows {
 public:
  explicit Rows(const ScrollGrids& g) : g_(g) {}
  int Cols() const { return g_.cols; }
  int Bottom() const { return g_.bottom; }
  std::uint32_t Blank() const { return g_.blank; }
  bool PartInForce(int top, int last) const {
    return g_.partTop != 0 && top == g_.partTop && last == g_.partLast;
  }
  bool AnyPartInForce() const { return g_.partTop != 0; }
  const std::uint32_t* Shown(int r) const { return g_.shown.data() + Offset(r); }
  const std::uint32_t* Wanted(int r) const { return g_.wanted.data() + Offset(r); }
  bool Equal(int wantedRow, int shownRow) const {
    return std::equal(Wanted(wantedRow), Wanted(wantedRow) + g_.cols, Shown(shownRow));
  }
  // How many cells of wanted row `wantedRow` differ from shown row `shownRow`.
  int Differing(int wantedRow, int shownRow) const {
    if (Equal(wantedRow, shownRow)) return 0;
    const std::uint32_t* w = Wanted(wantedRow);
    const std::uint32_t* h = Shown(shownRow);
    int n = 0;
    for (int c = 0; c < g_.cols; ++c) n += w[c] != h[c] ? 1 : 0;
    return n;
  }

 private:
  std::ptrdiff_t Offset(int r) const { return static_cast<std::ptrdiff_t>(r - 1) * g_.cols; }
  const ScrollGrids& g_;
};

constexpr std::uint32_t Unknown = 0xFFFFFFFFu;

// About what writing wanted row `wantedRow` over shown row `shownRow` costs (0: over a row a
// scroll brought in): the cells that differ, and a move to it when any do. A blank tail
// that differs costs one erasure where the terminal erases in the blank's look.
int RowCost(const Rows& rows, const ScrollCosts& costs, int wantedRow, int shownRow) {
  const int cols = rows.Cols();
  const std::uint32_t blank = rows.Blank();
  if (shownRow == 0 && blank == Unknown) return cols + costs.move;
  if (shownRow != 0 && rows.Equal(wantedRow, shownRow)) return 0;
  const std::uint32_t* w = rows.Wanted(wantedRow);
  int tail = cols;
  if (costs.erase > 0 && blank != Unknown && w[cols - 1] == blank) {
    tail = cols - 1;
    while (tail > 0 && w[tail - 1] == blank) --tail;
    if (cols - tail < costs.eraseAtLeast) tail = cols;
  }
  int n = 0;
  bool tailDiffers = false;
  if (shownRow == 0) {
    for (int c = 0; c < tail; ++c) n += w[c] != blank ? 1 : 0;
  } else {
    const std::uint32_t* h = rows.Shown(shownRow);
    for (int c = 0; c < tail; ++c) n += w[c] != h[c] ? 1 : 0;
    for (int c = tail; c < cols && !tailDiffers; ++c) tailDiffers = w[c] != h[c];
  }
  if (tailDiffers) n += costs.erase;
  return n > 0 ? n + costs.move : 0;
}

// About what would still have to be written were rows `top` to `last` of the region shifted
// by `shift` (> 0: the text moved up); a row the shift brings in is written over a blank.
int CostAfter(const Rows& rows, const ScrollCosts& costs, int top, int last, int shift) {
  int n = 0;
  for (int r = 1; r <= rows.Bottom(); ++r) {
    const bool moved = r >= top && r <= last;
    const int from = moved ? r + shift : r;
    n += RowCost(rows, costs, r, moved && (from < top || from > last) ? 0 : from);
  }
  return n;
}

// What a scroll of rows `top` to `last` costs beyond the scroll itself: setting the region
// where another is set (a part region still set must go before the whole region scrolls).
int RegionCost(const Rows& rows, const ScrollCosts& costs, int top, int last) {
  if (top == 1 && last == rows.Bottom()) return rows.AnyPartInForce() ? costs.partScroll / 2 : 0;
  return rows.PartInForce(top, last) ? 0 : costs.partScroll;
}

// The best plan so far and what it leaves to write; a candidate replaces it only when it
// leaves less, so of two alike the one tried first stays.
struct Best {
  ScrollPlan plan;
  int cost = 0;
};

void Consider(const Rows& rows, const ScrollCosts& costs, Best& best, int top, int last,
              int shift) {
  const int c = CostAfter(rows, costs, top, last, shift) + RegionCost(rows, costs, top, last);
  if (c < best.cost) best = {{top, last, shift}, c};
}

// One row either way over the rows of each run that moved (a list scrolling in a window
// across a still screen): a run of rows that need less writing once shifted, and the row it
// brings in.
void ConsiderRuns(const Rows& rows, const ScrollCosts& costs, Best& best, int shift) {
  const int bottom = rows.Bottom();
  // A row that needs less writing once shifted (a slider beside the list may differ).
  auto moved = [&](int row) {
    const int from = row + shift;
    return from >= 1 && from <= bottom && !rows.Equal(row, row) &&
           rows.Differing(row, from) + costs.move < rows.Differing(row, row);
  };
  for (int r = 1; r <= bottom; ++r) {
    if (!moved(r)) continue;
    int runEnd = r;
    while (runEnd < bottom && moved(runEnd + 1)) ++runEnd;
    const int top = shift > 0 ? r : r - 1, last = shift > 0 ? runEnd + 1 : runEnd;
    if (top >= 1 && last <= bottom && last - top >= 2 && (top != 1 || last != bottom))
      Consider(rows, costs, best, top, last, shift);
    r = runEnd;
  }
}

// The other shifts of the whole region, where row hashes say that rows which differ in
// place would match.
void ConsiderLongerShifts(const Rows& rows, const ScrollCosts& costs, Best& best,
                          std::vector<std::uint64_t>& hashes) {
  const int bottom = rows.Bottom();
  const auto size = static_cast<std::size_t>(bottom + 1);
  hashes.resize(2 * size);
  std::uint64_t* const wantedHash = hashes.data();
  std::uint64_t* const shownHash = hashes.data() + size;
  for (int r = 1; r <= bottom; ++r) {
    std::uint64_t hw = 1469598103934665603ull, hs = hw;
    const std::uint32_t* w = rows.Wanted(r);
    const std::uint32_t* h = rows.Shown(r);
    for (int c = 0; c < rows.Cols(); ++c) {
      hw = (hw ^ w[c]) * 1099511628211ull;
      hs = (hs ^ h[c]) * 1099511628211ull;
    }
    wantedHash[r] = hw;
    shownHash[r] = hs;
  }
  auto likelyMatches = [&](int shift) {
    int n = 0;
    for (int r = std::max(1, 1 - shift); r <= std::min(bottom, bottom - shift); ++r)
      n += wantedHash[r] != shownHash[r] && wantedHash[r] == shownHash[r + shift] ? 1 : 0;
    return n;
  };
  for (int shift = -(bottom - 1); shift <= bottom - 1 && best.cost > 0; ++shift) {
    if (shift >= -1 && shift <= 1) continue;
    if (likelyMatches(shift) < 2) continue;
    Consider(rows, costs, best, 1, bottom, shift);
  }
}

}  // namespace

ScrollPlan PlanScroll(const ScrollGrids& grids, const ScrollCosts& costs,
                      std::vector<std::uint64_t>& hashes) {
  const Rows rows(grids);
  const int bottom = grids.bottom;
  if (bottom < 2) return {};
  const int inPlace = CostAfter(rows, costs, 1, bottom, 0);
  if (inPlace == 0) return {};
  // A scroll must save more than it costs.
  Best best{{1, bottom, 0}, inPlace - costs.scroll};
  // One row either way is the common case, over the whole region or over a run of its rows.
  for (int shift : {1, -1}) {
    Consider(rows, costs, best, 1, bottom, shift);
    ConsiderRuns(rows, costs, best, shift);
  }
  // Every row new (a page on): brought in blank, none needs its tail erased.
  if (grids.blank != Unknown && costs.erase > 0) Consider(rows, costs, best, 1, bottom, bottom);
  // Unless one row either way leaves only the row it brings in, try the other shifts.
  if (best.plan.shift == 0 || best.cost > grids.cols + costs.move)
    ConsiderLongerShifts(rows, costs, best, hashes);
  return best.plan.shift != 0 ? best.plan : ScrollPlan{};
}

}  // namespace kova::platform::terminal
