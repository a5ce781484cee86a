#include "platform/terminal/screen_writer.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminal_glyphs.h"

namespace kova::platform::terminal {

namespace {

constexpr char SmallWindowNotice[] = " Please enlarge the window to 80 x 25 ";
constexpr std::uint8_t NoticeAttribute = 0x70;
constexpr std::uint8_t BlankAttribute = 0x07;
// Unchanged cells between two changed ones are written again rather than moved over when
// there are this many or fewer: a cursor move costs more.
constexpr int MergeGap = 3;
// A blank tail is erased rather than written when it is longer than this.
constexpr int EraseAtLeast = 4;

void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

}  // namespace

void ScreenWriter::Reset(ColourDepth depth, bool utf8) {
  depth_ = depth;
  utf8_ = utf8;
  for (int a = 0; a < 256; ++a) {
    const TerminalColours tc = MapAttribute(static_cast<std::uint8_t>(a), depth);
    looks_[static_cast<std::size_t>(a)] = {tc.foreground, tc.background, tc.bold, tc.blink,
                                           tc.reverse};
  }
  // The terminal's own characters for the line-drawing letters.
  std::array<char, 128> lineDrawing{};
  if (const char* acsc = Cap("acsc"); acsc && Cap("smacs")) {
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
      AppendUtf8(glyph, Cp437ToUnicode(byte));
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
  cup_ = Cap("cup");
  el_ = Cap("el");
  ech_ = Cap("ech");
  csr_ = Cap("csr");
  ind_ = Cap("ind");
  indn_ = Cap("indn");
  ri_ = Cap("ri");
  rin_ = Cap("rin");
  clear_ = Cap("clear");
  backColourErase_ = Flag("bce");
  scrollsAtLastCell_ = Flag("am") && !Flag("xenl");
}

void ScreenWriter::Begin(int rows, int cols, std::string& out) {
  rows_ = std::max(rows, 1);
  cols_ = std::max(cols, 1);
  small_ = rows_ < TextRows || cols_ < ScreenColumns;
  shown_.assign(static_cast<std::size_t>(rows_ * cols_), Unknown);
  wanted_.assign(shown_.size(), Unknown);
  attr_ = -1;
  lineDrawingOn_ = false;
  atRow_ = atCol_ = 0;
  shape_ = -1;
  regionBottom_ = 0;
  // The text rows above the message line scroll on their own; the region is kept while
  // the text screen is up. Setting it moves the cursor home.
  if (!small_ && csr_ && ind_ && ri_) {
    regionBottom_ = TextRows - 1;
    Append(out, Param(csr_, 0, regionBottom_ - 1));
  }
  if (clear_) Append(out, clear_);
}

void ScreenWriter::End(std::string& out) {
  LineDrawing(false, out);
  Append(out, Cap("sgr0"));
  if (regionBottom_ != 0) Append(out, Param(csr_, 0, rows_ - 1));
  regionBottom_ = 0;
  attr_ = -1;
  atRow_ = atCol_ = 0;
}

void ScreenWriter::ComposeFrame(const std::uint8_t* video) {
  const int textRows = std::min(rows_, TextRows);
  const int textCols = std::min(cols_, ScreenColumns);
  const Cell blank = MakeCell(' ', BlankAttribute);
  for (int r = 1; r <= rows_; ++r) {
    for (int c = 1; c <= cols_; ++c) {
      Cell cell = blank;
      if (r <= textRows && c <= textCols) {
        const auto off = static_cast<std::size_t>(CellOffset(r, c));
        std::uint8_t ch = video[off];
        // Bytes drawn alike are kept alike, so a blank written as 0x00 matches a blank.
        if (glyphs_[ch] == glyphs_[' '] && !lineDrawingGlyph_[ch]) ch = ' ';
        cell = MakeCell(ch, video[off + 1]);
      }
      wanted_[Index(r, c)] = cell;
    }
  }
  if (small_) {
    for (int c = 1; c <= cols_; ++c) {
      const int i = c - 1;
      const bool inNotice = i < static_cast<int>(sizeof SmallWindowNotice) - 1;
      wanted_[Index(rows_, c)] = MakeCell(
          inNotice ? static_cast<std::uint8_t>(SmallWindowNotice[i]) : ' ', NoticeAttribute);
    }
  }
}

bool ScreenWriter::Erasable(std::uint8_t attr) const {
  // An erasure fills with the colours in force only where the terminal erases in them.
  return backColourErase_ && looks_[attr].Flagless();
}

void ScreenWriter::Scroll(std::string& out) {
  const int bottom = regionBottom_;
  if (bottom < 2) return;
  auto rowsEqual = [&](int wantedRow, int shownRow) {
    const auto w = wanted_.begin() + static_cast<std::ptrdiff_t>(Index(wantedRow, 1));
    const auto s = shown_.begin() + static_cast<std::ptrdiff_t>(Index(shownRow, 1));
    return std::equal(w, w + cols_, s);
  };
  // Rows that show the row `shift` rows below them (shift > 0: the text moved up).
  auto matches = [&](int shift) {
    int n = 0;
    for (int r = std::max(1, 1 - shift); r <= std::min(bottom, bottom - shift); ++r)
      n += rowsEqual(r, r + shift) ? 1 : 0;
    return n;
  };
  const int inPlace = matches(0);
  if (inPlace == bottom) return;
  int best = 0, bestMatches = inPlace;
  // One row either way is the common case; otherwise every shift, compared by row hashes.
  for (int shift : {1, -1}) {
    const int m = matches(shift);
    if (m > bestMatches) best = shift, bestMatches = m;
  }
  if (bestMatches < bottom - 1) {
    std::vector<std::uint64_t> wantedHash(static_cast<std::size_t>(bottom + 1)),
        shownHash(static_cast<std::size_t>(bottom + 1));
    for (int r = 1; r <= bottom; ++r) {
      std::uint64_t hw = 1469598103934665603ull, hs = hw;
      for (int c = 1; c <= cols_; ++c) {
        hw = (hw ^ Wanted(r, c)) * 1099511628211ull;
        hs = (hs ^ Shown(r, c)) * 1099511628211ull;
      }
      wantedHash[static_cast<std::size_t>(r)] = hw;
      shownHash[static_cast<std::size_t>(r)] = hs;
    }
    for (int shift = -(bottom - 1); shift <= bottom - 1; ++shift) {
      if (shift == 0 || shift == 1 || shift == -1) continue;
      int likely = 0;
      for (int r = std::max(1, 1 - shift); r <= std::min(bottom, bottom - shift); ++r)
        likely += wantedHash[static_cast<std::size_t>(r)] ==
                          shownHash[static_cast<std::size_t>(r + shift)]
                      ? 1
                      : 0;
      if (likely <= bestMatches) continue;
      const int m = matches(shift);
      if (m > bestMatches) best = shift, bestMatches = m;
    }
  }
  if (best == 0) return;

  // The rows the scroll brings in are erased in the colours in force: make those the ones
  // the first of them ends in, when the terminal erases so.
  const int count = best > 0 ? best : -best;
  const int firstExposed = best > 0 ? bottom - count + 1 : 1;
  const std::uint8_t exposedAttr = AttrOf(Wanted(firstExposed, cols_));
  const bool erased = Erasable(exposedAttr);
  if (erased) SetAttribute(exposedAttr, out);
  if (best > 0) {
    MoveTo(bottom, 1, out);
    if (count > 1 && indn_) {
      Append(out, Param(indn_, count));
    } else {
      for (int i = 0; i < count; ++i) Append(out, ind_);
    }
  } else {
    MoveTo(1, 1, out);
    if (count > 1 && rin_) {
      Append(out, Param(rin_, count));
    } else {
      for (int i = 0; i < count; ++i) Append(out, ri_);
    }
  }
  // The terminal moved the rows; so does the copy of what it shows.
  const auto rowBegin = [&](int r) {
    return shown_.begin() + static_cast<std::ptrdiff_t>(Index(r, 1));
  };
  if (best > 0) {
    std::copy(rowBegin(1 + count), rowBegin(bottom + 1), rowBegin(1));
  } else {
    std::copy_backward(rowBegin(1), rowBegin(bottom + 1 - count), rowBegin(bottom + 1));
  }
  const Cell fill = erased ? MakeCell(' ', exposedAttr) : Unknown;
  std::fill(rowBegin(firstExposed), rowBegin(firstExposed + count), fill);
}

std::vector<ScreenWriter::Span> ScreenWriter::FindSpans() const {
  std::vector<Span> spans;
  for (int r = 1; r <= rows_; ++r) {
    // Where the row's blank tail starts: one attribute from there to the last column.
    int tail = cols_ + 1;
    const Cell last = Wanted(r, cols_);
    if (el_ && CharOf(last) == ' ' && Erasable(AttrOf(last))) {
      while (tail > 1 && Wanted(r, tail - 1) == last) --tail;
    }
    const bool eraseTail = cols_ + 1 - tail > EraseAtLeast;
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
  return spans;
}

void ScreenWriter::WriteSpan(const Span& span, std::string& out) {
  const int r = span.row;
  for (int c = span.first; span.first != 0 && c <= span.last; ++c) {
    const Cell want = Wanted(r, c);
    // Writing there would scroll the whole screen.
    if (scrollsAtLastCell_ && r == rows_ && c == cols_) continue;
    MoveTo(r, c, out);
    SetAttribute(AttrOf(want), out);
    PutGlyph(CharOf(want), out);
    Shown(r, c) = want;
    // At the last column the terminal's cursor waits to wrap: its place is not known.
    if (++atCol_ > cols_) atRow_ = atCol_ = 0;
  }
  if (span.eraseFrom != 0) {
    MoveTo(r, span.eraseFrom, out);
    SetAttribute(AttrOf(Wanted(r, span.eraseFrom)), out);
    Append(out, el_);
    for (int c = span.eraseFrom; c <= cols_; ++c) Shown(r, c) = Wanted(r, c);
  }
}

void ScreenWriter::Update(const std::uint8_t* video, const CursorState& cursor, std::string& out) {
  if (rows_ == 0) return;
  ComposeFrame(video);
  if (regionBottom_ != 0) {
    // The rows below the region do not move with it; those that start in the colours in
    // force go first, so the scroll and what follows it need fewer colour changes.
    std::vector<Span> below = FindSpans();
    for (const Span& span : below) {
      if (span.row <= regionBottom_ || span.first == 0) continue;
      if (attr_ < 0 || AttrOf(Wanted(span.row, span.first)) != attr_) continue;
      WriteSpan(span, out);
    }
    Scroll(out);
  }
  std::vector<Span> spans = FindSpans();
  // Start where the colours in force are already the ones needed.
  auto starts = [&](const Span& s) {
    const int col = s.first != 0 ? s.first : s.eraseFrom;
    return AttrOf(Wanted(s.row, col)) == attr_;
  };
  const auto first = std::find_if(spans.begin(), spans.end(), starts);
  if (first != spans.end()) std::rotate(spans.begin(), first, spans.end());
  for (const Span& span : spans) WriteSpan(span, out);
  PlaceCursor(cursor, out);
}

void ScreenWriter::PlaceCursor(const CursorState& cursor, std::string& out) {
  const int textRows = std::min(rows_, TextRows);
  const int textCols = std::min(cols_, ScreenColumns);
  const bool visible = cursor.shape != CursorShape::Hidden && cursor.row >= 1 &&
                       cursor.row <= textRows && cursor.col >= 1 && cursor.col <= textCols &&
                       !(small_ && cursor.row == rows_);
  const CursorShape shape = visible ? cursor.shape : CursorShape::Hidden;
  if (visible) MoveTo(cursor.row, cursor.col, out);
  if (static_cast<int>(shape) == shape_) return;
  shape_ = static_cast<int>(shape);
  switch (shape) {
    case CursorShape::Hidden: Append(out, Cap("civis")); break;
    case CursorShape::Normal: Append(out, Cap("cnorm")); break;
    case CursorShape::Block: Append(out, Cap("cvvis")); break;
  }
}

void ScreenWriter::MoveTo(int row, int col, std::string& out) {
  if (row == atRow_ && col == atCol_) return;
  Append(out, Param(cup_, row - 1, col - 1));
  atRow_ = row;
  atCol_ = col;
}

void ScreenWriter::SetAttribute(std::uint8_t attr, std::string& out) {
  if (attr_ == attr) return;
  const Look& to = looks_[attr];
  const bool known = attr_ >= 0;
  const Look from = known ? looks_[static_cast<std::size_t>(attr_)] : Look{};
  // Bold, blink and reverse are only ever turned off all together.
  const bool reset = !known || (from.bold && !to.bold) || (from.blink && !to.blink) ||
                     (from.reverse && !to.reverse);
  if (reset) {
    LineDrawing(false, out);
    Append(out, Cap("sgr0"));
  }
  if (to.bold && (reset || !from.bold)) Append(out, Cap("bold"));
  if (to.blink && (reset || !from.blink)) Append(out, Cap("blink"));
  if (to.reverse && (reset || !from.reverse)) Append(out, Cap("rev"));
  if (depth_ != ColourDepth::None) {
    if (reset || from.foreground != to.foreground) Append(out, Param(Cap("setaf"), to.foreground));
    if (reset || from.background != to.background) Append(out, Param(Cap("setab"), to.background));
  }
  attr_ = attr;
}

void ScreenWriter::LineDrawing(bool on, std::string& out) {
  if (on == lineDrawingOn_) return;
  lineDrawingOn_ = on;
  Append(out, Cap(on ? "smacs" : "rmacs"));
}

void ScreenWriter::PutGlyph(std::uint8_t b, std::string& out) {
  if (!utf8_) LineDrawing(lineDrawingGlyph_[b], out);
  out += glyphs_[b];
}

}  // namespace kova::platform::terminal
