#include "platform/terminal/screen_writer.h"

#include <algorithm>
#include <optional>

#include "platform/cp437.h"
#include "platform/terminal/scroll_plan.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminal_glyphs.h"

namespace kova::platform::terminal {

namespace {

constexpr char SmallWindowNotice[] = " Please enlarge the window to 80 x 12 ";
constexpr std::uint8_t NoticeAttribute = 0x70;
constexpr std::uint8_t BlankAttribute = 0x07;
// Unchanged cells between two changed ones are written again rather than moved over when
// there are this many or fewer: a cursor move costs more.
constexpr int MergeGap = 3;
// A blank tail is erased rather than written when it is at least this long; a blank run
// with more cells after it, when it is longer than this (the cursor must move past it).
constexpr int EraseAtLeast = 5;
constexpr int EraseInsideAtLeast = 14;

}  // namespace

void ScreenWriter::Reset(const TermCaps& caps, ColourDepth depth, bool utf8, bool ice) {
  depth_ = depth;
  utf8_ = utf8;
  for (int a = 0; a < 256; ++a) {
    const TerminalColours tc = MapAttribute(static_cast<std::uint8_t>(a), depth, ice);
    looks_[static_cast<std::size_t>(a)] = {tc.foreground, tc.background, tc.bold,     tc.blink,
                                           tc.reverse,    tc.dim,        tc.underline};
  }
  // The terminal's own characters for the line-drawing letters.
  std::array<char, 128> lineDrawing{};
  if (const char* acsc = caps.acsc; acsc && caps.smacs) {
    for (; acsc[0] && acsc[1]; acsc += 2) {
      const auto key = static_cast<unsigned char>(acsc[0]);
      if (key < lineDrawing.size()) lineDrawing[key] = acsc[1];
    }
  }
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    std::string& glyph = glyphs_[static_cast<std::size_t>(b)];
    glyph.clear();
    lineDrawingGlyph_[static_cast<std::size_t>(b)] = false;
    if (utf8) {
      AppendGlyphUtf8(glyph, byte);
    } else if (const char letter = LineDrawingLetter(byte)) {
      if (const char mapped = lineDrawing[static_cast<unsigned char>(letter)]) {
        glyph.push_back(mapped);
        lineDrawingGlyph_[static_cast<std::size_t>(b)] = true;
      } else {
        glyph.push_back(LineDrawingAscii(letter));
      }
    } else {
      glyph.push_back(AsciiFallback(byte));
    }
  }
  for (int b = 0; b < 256; ++b) {
    const auto i = static_cast<std::size_t>(b);
    canonical_[i] =
        glyphs_[i] == glyphs_[' '] && !lineDrawingGlyph_[i] ? ' ' : static_cast<std::uint8_t>(b);
  }
  auto expanded = [](const char* cap) {
    std::string s;
    Append(s, cap);
    return s;
  };
  sgr0_ = expanded(caps.sgr0);
  bold_ = expanded(caps.bold);
  blink_ = expanded(caps.blink);
  reverse_ = expanded(caps.rev);
  dim_ = expanded(caps.dim);
  underline_ = expanded(caps.smul);
  smacs_ = expanded(caps.smacs);
  rmacs_ = expanded(caps.rmacs);
  enacs_ = expanded(caps.enacs);
  civis_ = expanded(caps.civis);
  cnorm_ = expanded(caps.cnorm);
  cvvis_ = expanded(caps.cvvis);
  el_ = expanded(caps.el);
  carriageReturn_ = expanded(caps.cr);
  lineDown_ = expanded(caps.cud1);
  lineUp_ = expanded(caps.cuu1);
  columnAddress_.Reset(caps.hpa, 1);
  rowAddress_.Reset(caps.vpa, 1);
  setaf_ = caps.setaf;
  setab_ = caps.setab;
  // Kept by attribute byte: a direct colour (0xRRGGBB) is too large to index by.
  foregrounds_.assign(256, std::string());
  backgrounds_.assign(256, std::string());
  bothColours_.assign(256, std::string());
  cup_.Reset(caps.cup, 2);
  ech_.Reset(caps.ech, 1);
  csr_ = caps.csr;
  ind_ = caps.ind;
  indn_.Reset(caps.indn, 1);
  ri_ = caps.ri;
  rin_.Reset(caps.rin, 1);
  clear_ = caps.clear;
  backColourErase_ = caps.bce;
  scrollsAtLastCell_ = caps.am && !caps.xenl;
}

void ScreenWriter::Begin(int rows, int cols, std::string& out) {
  rows_ = std::max(rows, 1);
  cols_ = std::max(cols, 1);
  small_ = rows_ < MinScreenRows || cols_ < ScreenColumns;
  shown_.assign(static_cast<std::size_t>(rows_ * cols_), Unknown);
  wanted_.assign(shown_.size(), Unknown);
  same_.assign(static_cast<std::size_t>(rows_), 0);
  attr_ = -1;
  lineDrawingOn_ = false;
  atRow_ = atCol_ = 0;
  shape_ = -1;
  composedKnown_ = false;
  // What the terminal had before is unknown: a region is set again, or the whole screen.
  regionBottom_ = -1;
  FollowRegion(out);
  // Where smacs shifts to G1 that set must be made the line-drawing one: terminals and
  // multiplexers start with G1 as plain ASCII, and whatever ran before may have changed it.
  if (!utf8_) out += enacs_;
  if (clear_) Append(out, clear_);
}

void ScreenWriter::FollowRegion(std::string& out) {
  // The text rows above the message line scroll on their own; the region is kept while
  // the text screen is up. Setting it moves the cursor home.
  const bool scrolls = !small_ && rows_ >= screenRows_ && csr_ && ind_ && ri_;
  const int bottom = scrolls ? screenRows_ - 1 : 0;
  if (bottom == regionBottom_) return;
  if (csr_) Append(out, Param(csr_, 0, (bottom != 0 ? bottom : rows_) - 1));
  regionBottom_ = bottom;
  partTop_ = partLast_ = 0;
  atRow_ = atCol_ = 0;
}

void ScreenWriter::SetRegion(int top, int last, std::string& out) {
  const bool whole = top == 1 && last == regionBottom_;
  if (whole ? partTop_ == 0 : (top == partTop_ && last == partLast_)) return;
  Append(out, Param(csr_, top - 1, last - 1));
  partTop_ = whole ? 0 : top;
  partLast_ = whole ? 0 : last;
  // Setting the region moves the cursor home.
  atRow_ = atCol_ = 0;
}

int ScreenWriter::ScreenRowAt(int row) const {
  if (small_ && row == 1) return 0;
  if (rows_ < screenRows_ && row == rows_) return screenRows_;
  if (row < rows_ || rows_ >= screenRows_) return row <= screenRows_ ? row : 0;
  return 0;
}

int ScreenWriter::TerminalRowOf(int screenRow) const {
  if (screenRow < 1 || screenRow > screenRows_) return 0;
  int row = screenRow;
  if (rows_ < screenRows_) {
    if (screenRow == screenRows_)
      row = rows_;
    else if (screenRow >= rows_)
      return 0;
  }
  return small_ && row == 1 ? 0 : row;
}

const std::string& ScreenWriter::Colour(std::vector<std::string>& cache, std::size_t at,
                                        const char* cap, int colour) {
  std::string& s = cache[at];
  if (s.empty() && cap != nullptr) Append(s, Param(cap, colour));
  return s;
}

void ScreenWriter::BothColours(std::uint8_t attr, std::string& out) {
  std::string& both = bothColours_[attr];
  if (both.empty()) {
    const Look& look = looks_[attr];
    const std::string& fg = Colour(foregrounds_, attr, setaf_, look.foreground);
    const std::string& bg = Colour(backgrounds_, attr, setab_, look.background);
    // An SGR of parameters alone: "ESC [", digits and ';', "m".
    auto sgr = [](const std::string& s) {
      return s.size() > 3 && s.starts_with("\x1b[") && s.back() == 'm' &&
             s.find_first_not_of("0123456789;", 2) == s.size() - 1;
    };
    if (!sgr(fg) || !sgr(bg)) {
      both = fg + bg;
    } else {
      both = "\x1b[";
      both.append(fg, 2, fg.size() - 3);
      both += ';';
      both.append(bg, 2, bg.size() - 3);
      both += 'm';
    }
  }
  out += both;
}

void ScreenWriter::End(std::string& out) {
  LineDrawing(false, out);
  out += sgr0_;
  if (regionBottom_ != 0) Append(out, Param(csr_, 0, rows_ - 1));
  regionBottom_ = 0;
  partTop_ = partLast_ = 0;
  attr_ = -1;
  atRow_ = atCol_ = 0;
}

void ScreenWriter::ComposeRow(int r, const std::uint8_t* video) {
  const int textCols = std::min(cols_, ScreenColumns);
  const Cell blank = MakeCell(' ', BlankAttribute);
  Cell* row = &wanted_[Index(r, 1)];
  same_[static_cast<std::size_t>(r - 1)] = 0;
  int c = 0;
  if (const int screenRow = ScreenRowAt(r); screenRow != 0) {
    const std::uint8_t* cell = video + static_cast<std::size_t>(screenRow - 1) * RowBytes;
    for (; c < textCols; ++c, cell += 2) row[c] = MakeCell(canonical_[cell[0]], cell[1]);
  }
  for (; c < cols_; ++c) row[c] = blank;
}

void ScreenWriter::ComposeFrame(const std::uint8_t* video) {
  for (int r = 1; r <= rows_; ++r) ComposeRow(r, video);
  // The notice covers the top row, the one that matters least: the message line, at the
  // bottom, stays in view.
  if (small_) {
    for (int c = 1; c <= cols_; ++c) {
      const int i = c - 1;
      const bool inNotice = i < static_cast<int>(sizeof SmallWindowNotice) - 1;
      wanted_[Index(1, c)] = MakeCell(
          inNotice ? static_cast<std::uint8_t>(SmallWindowNotice[i]) : ' ', NoticeAttribute);
    }
  }
}

bool ScreenWriter::ComposeChanges(const Frame& frame) {
  // Only where terminal row r shows screen row r, with the height composed last, and every
  // shift since that frame still kept.
  const std::uint64_t since = composedGeneration_;
  if (!composedKnown_ || small_ || rows_ < screenRows_ || composedRows_ != screenRows_ ||
      frame.rowStamps.size() != static_cast<std::size_t>(screenRows_) || frame.generation < since ||
      frame.shiftsKeptAfter > since)
    return false;
  const auto rowBegin = [&](int r) {
    return wanted_.begin() + static_cast<std::ptrdiff_t>(Index(r, 1));
  };
  int regionShift = 0;
  bool regionOnly = true;
  for (const RowShift& shift : frame.shifts) {
    if (shift.generation <= since) continue;
    // The rows a shift leaves are stamped with it, so they are composed below.
    const int count = shift.last - shift.first + 1;
    const int by = std::clamp(shift.by, -count, count);
    if (by > 0)
      std::copy(rowBegin(shift.first + by), rowBegin(shift.last + 1), rowBegin(shift.first));
    else
      std::copy_backward(rowBegin(shift.first), rowBegin(shift.last + 1 + by),
                         rowBegin(shift.last + 1));
    if (shift.first == 1 && shift.last == regionBottom_)
      regionShift += by;
    else
      regionOnly = false;
  }
  // The marks move with the rows wanted until the rows shown move too (Scroll).
  if (regionOnly)
    ShiftSame(1, regionBottom_, regionShift);
  else
    std::fill(same_.begin(), same_.end(), 0);
  likelyShift_ = regionOnly ? regionShift : 0;
  for (int r = 1; r <= screenRows_; ++r)
    if (frame.rowStamps[static_cast<std::size_t>(r - 1)] > since) ComposeRow(r, frame.cells.data());
  return true;
}

bool ScreenWriter::Erasable(std::uint8_t attr) const {
  // An erasure fills with the colours in force only where the terminal erases in them.
  return backColourErase_ && looks_[attr].Flagless();
}

void ScreenWriter::Scroll(std::string& out) {
  // The blank the text rows end in, where the terminal erases in its look.
  const Cell corner = Wanted(regionBottom_, cols_);
  const bool blankKnown = CharOf(corner) == ' ' && Erasable(AttrOf(corner));
  const ScrollGrids grids{
      shown_,   wanted_,   cols_,        regionBottom_,    blankKnown ? corner : Unknown,
      partTop_, partLast_, likelyShift_, LikelyRowsMatch()};
  ScrollCosts costs;
  costs.erase = static_cast<int>(el_.size());
  costs.eraseAtLeast = EraseAtLeast;
  const ScrollPlan plan = PlanScroll(grids, costs, scrollHashes_);
  if (plan.shift != 0) ApplyScroll(plan, out);
  // The marks moved with the rows wanted hold once the rows shown made the same move; the
  // rows of any other scroll, or left where they were, are compared again.
  const ScrollPlan followed{1, regionBottom_, likelyShift_};
  if (likelyShift_ != 0 && plan != followed) {
    std::fill(same_.begin(), same_.begin() + regionBottom_, 0);
  } else if (likelyShift_ == 0 && plan.shift != 0) {
    std::fill(same_.begin() + (plan.top - 1), same_.begin() + plan.last, 0);
  }
}

bool ScreenWriter::LikelyRowsMatch() const {
  // Marked rows wanted match the rows shown they move from (see same_).
  if (likelyShift_ != 1 && likelyShift_ != -1) return false;
  const auto from = same_.begin() + (likelyShift_ > 0 ? 0 : 1);
  return std::all_of(from, from + (regionBottom_ - 1), [](std::uint8_t m) { return m != 0; });
}

void ScreenWriter::ShiftSame(int first, int last, int by) {
  if (by == 0 || first > last) return;
  const auto at = [&](int r) { return same_.begin() + (r - 1); };
  const int count = last - first + 1;
  const int moved = count - std::min(by > 0 ? by : -by, count);
  if (by > 0) {
    std::copy(at(first + by), at(first + by + moved), at(first));
    std::fill(at(first + moved), at(last + 1), 0);
  } else {
    std::copy_backward(at(first), at(first + moved), at(last + 1));
    std::fill(at(first), at(last + 1 - moved), 0);
  }
}

void ScreenWriter::ApplyScroll(const ScrollPlan& plan, std::string& out) {
  // The rows the scroll brings in are erased in the colours in force: make those the ones
  // the first of them ends in, when the terminal erases so.
  const int top = plan.top, last = plan.last;
  const int count = plan.shift > 0 ? plan.shift : -plan.shift;
  const int firstExposed = plan.shift > 0 ? last - count + 1 : top;
  const std::uint8_t exposedAttr = AttrOf(Wanted(firstExposed, cols_));
  const bool erased = Erasable(exposedAttr);
  if (erased) SetAttribute(exposedAttr, out);
  // A part region stays set after the scroll: a list that scrolls again next (a menu
  // moved a row at a time) needs it again.
  SetRegion(top, last, out);
  if (plan.shift > 0) {
    MoveTo(last, 1, out);
    if (count > 1 && indn_.Has()) {
      indn_.Append(out, count);
    } else {
      for (int i = 0; i < count; ++i) Append(out, ind_);
    }
  } else {
    MoveTo(top, 1, out);
    if (count > 1 && rin_.Has()) {
      rin_.Append(out, count);
    } else {
      for (int i = 0; i < count; ++i) Append(out, ri_);
    }
  }
  // Where writing a row's last cell wraps at once, writing it on the part region's last row
  // would scroll the region: it is not kept.
  if (scrollsAtLastCell_) SetRegion(1, regionBottom_, out);
  // The terminal moved the rows; so does the copy of what it shows.
  const auto rowBegin = [&](int r) {
    return shown_.begin() + static_cast<std::ptrdiff_t>(Index(r, 1));
  };
  if (plan.shift > 0) {
    std::copy(rowBegin(top + count), rowBegin(last + 1), rowBegin(top));
  } else {
    std::copy_backward(rowBegin(top), rowBegin(last + 1 - count), rowBegin(last + 1));
  }
  const Cell fill = erased ? MakeCell(' ', exposedAttr) : Unknown;
  std::fill(rowBegin(firstExposed), rowBegin(firstExposed + count), fill);
  std::fill(same_.begin() + (firstExposed - 1), same_.begin() + (firstExposed - 1 + count), 0);
}

void ScreenWriter::FindSpans(int fromRow, int toRow, std::vector<Span>& spans) {
  spans.clear();
  for (int r = fromRow; r <= toRow; ++r) {
    std::uint8_t& same = same_[static_cast<std::size_t>(r - 1)];
    if (same != 0) continue;
    const auto wantedRow = wanted_.begin() + static_cast<std::ptrdiff_t>(Index(r, 1));
    if (std::equal(wantedRow, wantedRow + cols_,
                   shown_.begin() + static_cast<std::ptrdiff_t>(Index(r, 1)))) {
      same = 1;
      continue;
    }
    // Where the row's blank tail starts: one attribute from there to the last column.
    int tail = cols_ + 1;
    const Cell last = Wanted(r, cols_);
    if (!el_.empty() && CharOf(last) == ' ' && Erasable(AttrOf(last))) {
      while (tail > 1 && Wanted(r, tail - 1) == last) --tail;
    }
    const bool eraseTail = cols_ + 1 - tail >= EraseAtLeast;
    const int writeUpTo = eraseTail ? tail - 1 : cols_;
    Span span;
    span.row = r;
    for (int c = 1; c <= writeUpTo; ++c) {
      if (Wanted(r, c) == shown_[Index(r, c)]) continue;
      if (span.first != 0 && c - span.last - 1 > MergeGap) {
        spans.push_back(span);
        span.first = 0;
      }
      if (span.first == 0) span.first = c;
      span.last = c;
    }
    if (eraseTail) {
      for (int c = tail; c <= cols_; ++c) {
        if (Wanted(r, c) != shown_[Index(r, c)]) {
          span.eraseFrom = tail;
          break;
        }
      }
    }
    if (span.first != 0 || span.eraseFrom != 0) spans.push_back(span);
  }
}

void ScreenWriter::WriteSpan(const Span& span, std::string& out) {
  const int r = span.row;
  for (int c = span.first; span.first != 0 && c <= span.last; ++c) {
    const Cell want = Wanted(r, c);
    if (ech_.Has() && CharOf(want) == ' ' && Erasable(AttrOf(want))) {
      // A run of blanks is erased in place. The cursor stays where the run starts, so
      // one inside the span must be long enough to pay for the move after it.
      int end = c;
      while (end < span.last && Wanted(r, end + 1) == want) ++end;
      const int length = end - c + 1;
      if ((end == span.last && length >= EraseAtLeast) || length > EraseInsideAtLeast) {
        MoveTo(r, c, out);
        SetAttribute(AttrOf(want), out);
        ech_.Append(out, length);
        for (int e = c; e <= end; ++e) Shown(r, e) = want;
        c = end;
        continue;
      }
    }
    // Writing there would scroll the whole screen.
    if (scrollsAtLastCell_ && r == rows_ && c == cols_) continue;
    // Most cells follow the last one in its colours: only the glyph is written.
    if (r != atRow_ || c != atCol_) MoveTo(r, c, out);
    if (AttrOf(want) != attr_) SetAttribute(AttrOf(want), out);
    if (utf8_)
      out += glyphs_[CharOf(want)];
    else
      PutGlyph(CharOf(want), out);
    Shown(r, c) = want;
    // At the last column the terminal's cursor waits to wrap: its place is not known.
    if (++atCol_ > cols_) atRow_ = atCol_ = 0;
  }
  if (span.eraseFrom != 0) {
    MoveTo(r, span.eraseFrom, out);
    SetAttribute(AttrOf(Wanted(r, span.eraseFrom)), out);
    out += el_;
    for (int c = span.eraseFrom; c <= cols_; ++c) Shown(r, c) = Wanted(r, c);
  }
}

void ScreenWriter::Update(const std::uint8_t* video, int screenRows, const CursorState& cursor,
                          std::string& out) {
  // A frame that says nothing of what changed: every row is composed.
  Frame frame;
  const auto rows = static_cast<std::size_t>(std::clamp(screenRows, 1, MaxScreenRows));
  frame.cells = {video, rows * static_cast<std::size_t>(ScreenColumns) * 2};
  frame.rows = screenRows;
  Update(frame, cursor, out);
}

void ScreenWriter::Update(const Frame& frame, const CursorState& cursor, std::string& out) {
  if (rows_ == 0) return;
  screenRows_ = std::clamp(frame.rows, 1, MaxScreenRows);
  FollowRegion(out);
  if (!ComposeChanges(frame)) {
    ComposeFrame(frame.cells.data());
    likelyShift_ = 0;
  }
  composedKnown_ = !frame.rowStamps.empty();
  composedGeneration_ = frame.generation;
  composedRows_ = screenRows_;
  Draw(cursor, out);
}

void ScreenWriter::Draw(const CursorState& cursor, std::string& out) {
  if (regionBottom_ != 0) {
    // The rows below the region do not move with it; those that start in the colours in
    // force go first, so the scroll and what follows it need fewer colour changes.
    FindSpans(regionBottom_ + 1, rows_, spans_);
    for (const Span& span : spans_) {
      if (span.first == 0) continue;
      if (attr_ < 0 || AttrOf(Wanted(span.row, span.first)) != attr_) continue;
      WriteSpan(span, out);
    }
    Scroll(out);
  }
  FindSpans(1, rows_, spans_);
  std::vector<Span>& spans = spans_;
  // Start where the colours in force are already the ones needed.
  auto starts = [&](const Span& s) {
    const int col = s.first != 0 ? s.first : s.eraseFrom;
    return AttrOf(Wanted(s.row, col)) == attr_;
  };
  const auto first = std::find_if(spans.begin(), spans.end(), starts);
  if (first != spans.end()) std::rotate(spans.begin(), first, spans.end());
  for (const Span& span : spans) WriteSpan(span, out);
  // Each of those rows is now shown as wanted, but where its last cell could not be written.
  for (const Span& span : spans)
    if (!scrollsAtLastCell_ || span.row != rows_) same_[static_cast<std::size_t>(span.row - 1)] = 1;
  PlaceCursor(cursor, out);
}

void ScreenWriter::PlaceCursor(const CursorState& cursor, std::string& out) {
  const int textCols = std::min(cols_, ScreenColumns);
  const int row = TerminalRowOf(cursor.row);
  const bool visible =
      cursor.shape != CursorShape::Hidden && row != 0 && cursor.col >= 1 && cursor.col <= textCols;
  const CursorShape shape = visible ? cursor.shape : CursorShape::Hidden;
  if (visible) MoveTo(row, cursor.col, out);
  if (static_cast<int>(shape) == shape_) return;
  shape_ = static_cast<int>(shape);
  switch (shape) {
    case CursorShape::Hidden: out += civis_; break;
    case CursorShape::Normal: out += cnorm_; break;
    case CursorShape::Block:
      // Only cnorm undoes civis: in some entries cvvis merely makes a shown cursor stand
      // out, and some have none.
      out += cnorm_;
      if (cvvis_ != cnorm_) out += cvvis_;
      break;
  }
}

void ScreenWriter::MoveTo(int row, int col, std::string& out) {
  if (row == atRow_ && col == atCol_) return;
  // The shortest of the ways there the terminal offers; the absolute move always works.
  std::string shortest;
  cup_.Append(shortest, row - 1, col - 1);
  auto consider = [&](const std::optional<std::string>& way) {
    if (way && !way->empty() && way->size() < shortest.size()) shortest = *way;
  };
  // From column `from` of the target row to the target column; none when the terminal
  // has no way but the absolute move.
  auto toColumn = [&](int from) -> std::optional<std::string> {
    if (col == from) return std::string();
    if (col == 1 && !carriageReturn_.empty()) return carriageReturn_;
    if (!columnAddress_.Has()) return std::nullopt;
    std::string move;
    columnAddress_.Append(move, col - 1);
    return move;
  };
  auto then = [](const std::string& first, const std::optional<std::string>& rest) {
    return rest ? std::optional<std::string>(first + *rest) : std::nullopt;
  };
  if (atRow_ != 0) {
    if (row == atRow_) {
      consider(toColumn(atCol_));
      // A few cells ahead: write again what they show, when that needs no other colours.
      if (col > atCol_ && col - atCol_ <= MergeGap) {
        std::string cells;
        bool same = true;
        for (int c = atCol_; c < col && same; ++c) {
          const Cell shown = shown_[Index(row, c)];
          same = shown != Unknown && AttrOf(shown) == attr_ &&
                 (utf8_ || lineDrawingGlyph_[CharOf(shown)] == lineDrawingOn_);
          if (same) cells += glyphs_[CharOf(shown)];
        }
        if (same) consider(cells);
      }
    } else if (col == atCol_ && rowAddress_.Has()) {
      std::string move;
      rowAddress_.Append(move, row - 1);
      consider(move);
    }
    // One row down: a line feed, except on the scroll region's last row, where it would
    // scroll, and on the screen's last row. One row up: not from a part region's top row,
    // where the cursor stops.
    const int regionLast = partTop_ != 0 ? partLast_ : regionBottom_;
    if (row == atRow_ + 1 && !lineDown_.empty() && atRow_ != regionLast && atRow_ < rows_) {
      if (col == 1 && atCol_ != 1)
        consider(then(carriageReturn_, lineDown_));
      else
        consider(then(lineDown_, toColumn(atCol_)));
    }
    if (row == atRow_ - 1 && !lineUp_.empty() && atRow_ != partTop_)
      consider(then(lineUp_, toColumn(atCol_)));
  }
  out += shortest;
  atRow_ = row;
  atCol_ = col;
}

void ScreenWriter::SetAttribute(std::uint8_t attr, std::string& out) {
  if (attr_ == attr) return;
  const Look& to = looks_[attr];
  const bool known = attr_ >= 0;
  const Look from = known ? looks_[static_cast<std::size_t>(attr_)] : Look{};
  // The video attributes are only ever turned off all together.
  const bool reset = !known || (from.bold && !to.bold) || (from.blink && !to.blink) ||
                     (from.reverse && !to.reverse) || (from.dim && !to.dim) ||
                     (from.underline && !to.underline);
  if (reset) {
    LineDrawing(false, out);
    out += sgr0_;
  }
  if (to.bold && (reset || !from.bold)) out += bold_;
  if (to.blink && (reset || !from.blink)) out += blink_;
  if (to.reverse && (reset || !from.reverse)) out += reverse_;
  if (to.dim && (reset || !from.dim)) out += dim_;
  if (to.underline && (reset || !from.underline)) out += underline_;
  if (depth_ != ColourDepth::None) {
    const bool foreground = reset || from.foreground != to.foreground;
    const bool background = reset || from.background != to.background;
    if (foreground && background) {
      BothColours(attr, out);
    } else {
      if (foreground) out += Colour(foregrounds_, attr, setaf_, to.foreground);
      if (background) out += Colour(backgrounds_, attr, setab_, to.background);
    }
  }
  attr_ = attr;
}

void ScreenWriter::LineDrawing(bool on, std::string& out) {
  if (on == lineDrawingOn_) return;
  lineDrawingOn_ = on;
  out += on ? smacs_ : rmacs_;
}

void ScreenWriter::PutGlyph(std::uint8_t b, std::string& out) {
  if (!utf8_) LineDrawing(lineDrawingGlyph_[b], out);
  out += glyphs_[b];
}

}  // namespace kova::platform::terminal
