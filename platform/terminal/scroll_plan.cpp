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
  bool MovedRowsMatch() const { return g_.likelyRowsMatch; }
  const std::uint32_t* Shown(int r) const { return g_.shown.data() + Offset(r); }
  const std::uint32_t* Wanted(int r) const { return g_.wanted.data() + Offset(r); }
  bool Equal(int wantedRow, int shownRow) const {
    return std::equal(Wanted(wantedRow), Wanted(wantedRow) + g_.cols, Shown(shownRow));
  }

 private:
  std::ptrdiff_t Offset(int r) const { return static_cast<std::ptrdiff_t>(r - 1) * g_.cols; }
  const ScrollGrids& g_;
};

constexpr std::uint32_t Unknown = 0xFFFFFFFFu;

// How many of the first `cols` cells of `a` and `b` differ, counted no further than `limit`
// (a count that reached it may pass it). In blocks of a fixed length, which the compiler
// counts several cells at a time: every candidate plan counts rows so.
int DifferingUpTo(const std::uint32_t* a, const std::uint32_t* b, int cols, int limit) {
  constexpr int Block = 16;
  int n = 0;
  int c = 0;
  for (; c + Block <= cols && n < limit; c += Block) {
    int inBlock = 0;
    for (int i = 0; i < Block; ++i) inBlock += a[c + i] != b[c + i] ? 1 : 0;
    n += inBlock;
  }
  for (; c < cols && n < limit; ++c) n += a[c] != b[c] ? 1 : 0;
  return n;
}

// The planner's room, a row from 1 in each part: what a row costs written in place and how
// many of its cells differ there, worked out once a plan as every candidate needs them;
// whether it moved under the shift being tried; the row hashes of the longer shifts.
class Room {
 public:
  Room(std::vector<std::uint64_t>& room, int bottom) : size_(static_cast<std::size_t>(bottom + 1)) {
    room.resize(Parts * size_);
    at_ = room.data();
  }
  std::uint64_t& InPlaceCost(int r) { return at_[Index(0, r)]; }
  std::uint64_t& InPlaceDiffering(int r) { return at_[Index(1, r)]; }
  std::uint64_t& Moved(int r) { return at_[Index(2, r)]; }
  std::uint64_t& WantedHash(int r) { return at_[Index(3, r)]; }
  std::uint64_t& ShownHash(int r) { return at_[Index(4, r)]; }

 private:
  static constexpr std::size_t Parts = 5;
  std::size_t Index(std::size_t part, int r) const {
    return part * size_ + static_cast<std::size_t>(r);
  }
  std::size_t size_;
  std::uint64_t* at_ = nullptr;
};

// Where a blank tail of wanted row `w` starts that one erasure writes more cheaply than its
// cells (`cols`: none).
int ErasedTail(const Rows& rows, const ScrollCosts& costs, const std::uint32_t* w) {
  const int cols = rows.Cols();
  const std::uint32_t blank = rows.Blank();
  int tail = cols;
  if (costs.erase > 0 && blank != Unknown && w[cols - 1] == blank) {
    tail = cols - 1;
    while (tail > 0 && w[tail - 1] == blank) --tail;
    if (cols - tail < costs.eraseAtLeast) tail = cols;
  }
  return tail;
}

// About what writing wanted row `wantedRow` over shown row `shownRow` costs (0: over a row a
// scroll brought in): the cells that differ, and a move to it when any do. A blank tail
// that differs costs one erasure where the terminal erases in the blank's look. With
// `differing`, also how many of the row's cells differ from the shown row (0: equal).
int RowCost(const Rows& rows, const ScrollCosts& costs, int wantedRow, int shownRow,
            int* differing = nullptr) {
  const int cols = rows.Cols();
  const std::uint32_t blank = rows.Blank();
  if (differing != nullptr) *differing = 0;
  if (shownRow == 0 && blank == Unknown) return cols + costs.move;
  if (shownRow != 0 && rows.Equal(wantedRow, shownRow)) return 0;
  const std::uint32_t* w = rows.Wanted(wantedRow);
  const int tail = ErasedTail(rows, costs, w);
  int n = 0;
  bool tailDiffers = false;
  if (shownRow == 0) {
    for (int c = 0; c < tail; ++c) n += w[c] != blank ? 1 : 0;
  } else {
    const std::uint32_t* h = rows.Shown(shownRow);
    n = DifferingUpTo(w, h, tail, tail);
    const int tailLimit = differing != nullptr ? cols - tail : 1;
    const int inTail = DifferingUpTo(w + tail, h + tail, cols - tail, tailLimit);
    tailDiffers = inTail > 0;
    if (differing != nullptr) *differing = n + inTail;
  }
  if (tailDiffers) n += costs.erase;
  return n > 0 ? n + costs.move : 0;
}

class Planner {
 public:
  Planner(const ScrollGrids& grids, const ScrollCosts& costs, std::vector<std::uint64_t>& room)
      : rows_(grids), costs_(costs), room_(room, grids.bottom) {}

  // What writing every row in place costs, and each row's share of it.
  int InPlace() {
    int n = 0;
    for (int r = 1; r <= rows_.Bottom(); ++r) {
      int differing = 0;
      const int cost = RowCost(rows_, costs_, r, r, &differing);
      room_.InPlaceCost(r) = static_cast<std::uint64_t>(cost);
      room_.InPlaceDiffering(r) = static_cast<std::uint64_t>(differing);
      n += cost;
    }
    return n;
  }

  // The best plan so far and what it leaves to write; a candidate replaces it only when it
  // leaves less, so of two alike the one tried first stays.
  void Start(int inPlace) { best_ = {{1, rows_.Bottom(), 0}, inPlace - costs_.scroll}; }
  const ScrollPlan& BestPlan() const { return best_.plan; }
  int BestCost() const { return best_.cost; }

  void Consider(int top, int last, int shift) {
    const int region = RegionCost(top, last);
    const int c = CostAfter(top, last, shift, best_.cost - region) + region;
    if (c < best_.cost) best_ = {{top, last, shift}, c};
  }

  void ConsiderRuns(int shift);
  void ConsiderLongerShifts();
  bool TakesLikelyShift(int shift);

 private:
  struct Best {
    ScrollPlan plan;
    int cost = 0;
  };

  int InPlaceCost(int r) { return static_cast<int>(room_.InPlaceCost(r)); }

  // About what would still have to be written were rows `top` to `last` of the region
  // shifted by `shift` (> 0: the text moved up); a row the shift brings in is written over a
  // blank. The count stops once it reaches `bound`: such a plan is no better.
  int CostAfter(int top, int last, int shift, int bound) {
    int n = 0;
    for (int r = 1; r <= rows_.Bottom() && n < bound; ++r) {
      const bool moved = r >= top && r <= last;
      const int from = moved ? r + shift : r;
      if (from == r)
        n += InPlaceCost(r);
      else
        n += RowCost(rows_, costs_, r, from < top || from > last ? 0 : from);
    }
    return n;
  }

  // What a scroll of rows `top` to `last` costs beyond the scroll itself: setting the region
  // where another is set (a part region still set must go before the whole region scrolls).
  int RegionCost(int top, int last) const {
    if (top == 1 && last == rows_.Bottom())
      return rows_.AnyPartInForce() ? costs_.partScroll / 2 : 0;
    return rows_.PartInForce(top, last) ? 0 : costs_.partScroll;
  }

  // Whether row `row` needs less writing once shifted (a slider beside the list may differ).
  bool Moves(int row, int shift) {
    const int from = row + shift;
    if (from < 1 || from > rows_.Bottom()) return false;
    const int inPlace = static_cast<int>(room_.InPlaceDiffering(row));
    const int limit = inPlace - costs_.move;
    if (inPlace == 0 || limit <= 0) return false;
    if (rows_.Equal(row, from)) return true;
    return DifferingUpTo(rows_.Wanted(row), rows_.Shown(from), rows_.Cols(), limit) < limit;
  }

  Rows rows_;
  const ScrollCosts& costs_;
  Room room_;
  Best best_;
};

// One row either way over the rows of each run that moved (a list scrolling in a window
// across a still screen): a run of rows that need less writing once shifted, and the row it
// brings in.
void Planner::ConsiderRuns(int shift) {
  const int bottom = rows_.Bottom();
  for (int r = 1; r <= bottom; ++r) room_.Moved(r) = Moves(r, shift) ? 1 : 0;
  for (int r = 1; r <= bottom; ++r) {
    if (room_.Moved(r) == 0) continue;
    int runEnd = r;
    while (runEnd < bottom && room_.Moved(runEnd + 1) != 0) ++runEnd;
    const int top = shift > 0 ? r : r - 1, last = shift > 0 ? runEnd + 1 : runEnd;
    if (top >= 1 && last <= bottom && last - top >= 2 && (top != 1 || last != bottom))
      Consider(top, last, shift);
    r = runEnd;
  }
}

// The other shifts of the whole region, where row hashes say that rows which differ in
// place would match.
void Planner::ConsiderLongerShifts() {
  const int bottom = rows_.Bottom();
  for (int r = 1; r <= bottom; ++r) {
    std::uint64_t hw = 1469598103934665603ull, hs = hw;
    const std::uint32_t* w = rows_.Wanted(r);
    const std::uint32_t* h = rows_.Shown(r);
    for (int c = 0; c < rows_.Cols(); ++c) {
      hw = (hw ^ w[c]) * 1099511628211ull;
      hs = (hs ^ h[c]) * 1099511628211ull;
    }
    room_.WantedHash(r) = hw;
    room_.ShownHash(r) = hs;
  }
  auto likelyMatches = [&](int shift) {
    int n = 0;
    for (int r = std::max(1, 1 - shift); r <= std::min(bottom, bottom - shift); ++r) {
      const std::uint64_t wanted = room_.WantedHash(r);
      n += wanted != room_.ShownHash(r) && wanted == room_.ShownHash(r + shift) ? 1 : 0;
    }
    return n;
  };
  for (int shift = -(bottom - 1); shift <= bottom - 1 && best_.cost > 0; ++shift) {
    if (shift >= -1 && shift <= 1) continue;
    if (likelyMatches(shift) < 2) continue;
    Consider(1, bottom, shift);
  }
}

// One row either way over the whole region, the shift the caller says the rows made: taken
// at once when every row it moves then matches, so that only the row it brings in is left
// to write, and writing in place, counted only as far as it must be, costs more than that
// and the scroll. The search would keep it too: it is the first candidate it tries (or,
// down, the first after up, which does not match), and one that sets a part region pays
// more than the row brought in saves.
bool Planner::TakesLikelyShift(int shift) {
  if (rows_.AnyPartInForce()) return false;
  const int bottom = rows_.Bottom();
  const int brought = shift > 0 ? bottom : 1;
  const auto matches = [&](int by) {
    for (int r = by > 0 ? 1 : 2; r <= (by > 0 ? bottom - 1 : bottom); ++r)
      if (!rows_.Equal(r, r + by)) return false;
    return true;
  };
  // Down must not be as good as up, which the search tries first and keeps.
  if (!(rows_.MovedRowsMatch() || matches(shift)) || (shift < 0 && matches(1))) return false;
  const int cost = RowCost(rows_, costs_, brought, 0);
  const int bound = cost + costs_.scroll;
  int inPlace = 0;
  for (int r = 1; r <= bottom && inPlace <= bound; ++r) inPlace += RowCost(rows_, costs_, r, r);
  if (inPlace <= bound) return false;
  best_ = {{1, bottom, shift}, cost};
  return true;
}

}  // namespace

ScrollPlan PlanScroll(const ScrollGrids& grids, const ScrollCosts& costs,
                      std::vector<std::uint64_t>& hashes) {
  const int bottom = grids.bottom;
  if (bottom < 2) return {};
  Planner planner(grids, costs, hashes);
  if ((grids.likelyShift == 1 || grids.likelyShift == -1) &&
      planner.TakesLikelyShift(grids.likelyShift))
    return planner.BestPlan();
  const int inPlace = planner.InPlace();
  if (inPlace == 0) return {};
  // A scroll must save more than it costs.
  planner.Start(inPlace);
  // One row either way is the common case, over the whole region or over a run of its rows.
  for (int shift : {1, -1}) {
    planner.Consider(1, bottom, shift);
    planner.ConsiderRuns(shift);
  }
  // Every row new (a page on): brought in blank, none needs its tail erased.
  if (grids.blank != Unknown && costs.erase > 0) planner.Consider(1, bottom, bottom);
  // Unless one row either way leaves only the row it brings in, try the other shifts.
  if (planner.BestPlan().shift == 0 || planner.BestCost() > grids.cols + costs.move)
    planner.ConsiderLongerShifts();
  const ScrollPlan& best = planner.BestPlan();
  return best.shift != 0 ? best : ScrollPlan{};
}

}  // namespace kova::platform::terminal
