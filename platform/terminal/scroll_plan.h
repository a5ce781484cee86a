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
// to `bottom` may scroll, none below.
struct ScrollGrids {
  std::span<const std::uint32_t> shown, wanted;
  int cols = 0;
  int bottom = 0;
};

// The scroll that leaves least to write, when it saves more than it costs; a scroll of part
// of the region (a list in a window across a still screen) must save more still. None when
// the region has fewer than two rows. `hashes` is room the planner reuses from call to call,
// so that a plan allocates nothing once it has grown.
ScrollPlan PlanScroll(const ScrollGrids& grids, const ScrollCosts& costs,
                      std::vector<std::uint64_t>& hashes);

}  // namespace kova::platform::terminal
