// Whether the terminal's own scrolling brings the text rows closer to what is wanted than
// writing them again, and which scroll: a pure function of what the terminal shows and what
// is wanted, so that it can be tried on small grids on its own. The screen writer applies
// the plan.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kova::platform::terminal {

// What a scroll and a cursor move cost, in bytes, about.
struct ScrollCosts {
  int scroll = 10;
  int move = 6;
  // Setting a scroll region for part of the text rows and setting it back.
  int partScroll = 16;
  // Erasing a row from a cell to its end, for a blank tail at least `eraseAtLeast` long;
  // 0: blank tails are written cell by cell.
  int erase = 0;
  int eraseAtLeast = 5;
};

// Rows `top` to `last` (from 1) moved by `shift` rows: up (the text moves up, new rows come
// in at the bottom) when it is above 0, down when below. A shift of 0 is no scroll.
struct ScrollPlan {
  int top = 0, last = 0;
  int shift = 0;
  bool operator==(const ScrollPlan&) const = default;
};

// What is shown and what is wanted, `cols` cells a row from the top row on (one value a
// cell, equal where the cells look alike), and the bottom row of the scroll region: rows 1
// to `bottom` may scroll, none below. `blank` is the cell that rows a scroll brings in are
// filled with, and that an erasure leaves (0xFFFFFFFF: none known, such rows are written
// whole). `partTop` to `partLast` is a scroll region of part of those rows still set from
// before, which a part scroll over the same rows needs not set again (0: none).
struct ScrollGrids {
  std::span<const std::uint32_t> shown, wanted;
  int cols = 0;
  int bottom = 0;
  std::uint32_t blank = 0xFFFFFFFFu;
  int partTop = 0, partLast = 0;
  // The shift of the whole region that, as far as the caller knows, made the wanted rows of
  // the shown ones (0: none known). One row either way is tried first, and taken without
  // the other candidates when it leaves only the row it brings in to write.
  int likelyShift = 0;
  // Every row that shift moves is known to match the row it moves from: they are not
  // compared again.
  bool likelyRowsMatch = false;
};

// The scroll that leaves least to write, when it saves more than it costs; a scroll of part
// of the region (a list in a window across a still screen) must save more still, unless
// its region is still set. With a known blank, scrolling the whole region out (every row
// brought in blank, so no tail needs erasing) is one of the scrolls. None when the region
// has fewer than two rows. `hashes` is room the planner reuses from call to call,
// so that a plan allocates nothing once it has grown.
ScrollPlan PlanScroll(const ScrollGrids& grids, const ScrollCosts& costs,
                      std::vector<std::uint64_t>& hashes);

}  // namespace kova::platform::terminal
