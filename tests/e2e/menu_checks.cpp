/*
 * Compares the menu window on the terminal with what a layout and a state say it must show, and
 * builds the mouse input that drives it. The frame is checked first, then the item rows, and the
 * first mismatch ends the comparison with its message. Waiting for the menu repeats that
 * comparison through the terminal's own wait, and starting at the menu puts the program start and
 * the welcome bar before it. One MenuLayout supplies both the index lines and the expected screen,
 * so a change to it moves both.
 */
#include "tests/e2e/menu_checks.h"

#include <sstream>

#include "tests/e2e/screen_checks.h"

namespace kova::e2e {

namespace {

// Columns strictly between the borders: with left 10 and right 70 they are 11 to 69.
constexpr int Interior = 59;

// The final M marks the press and m the release. The column comes before the row here, the reverse
// of the order CellIs takes.
std::string MouseReport(int button, int col, int row) {
  const std::string at =
      std::to_string(button) + ";" + std::to_string(col) + ";" + std::to_string(row);
  return "\x1b[<" + at + "M" + "\x1b[<" + at + "m";
}

// One cell's glyph and colours; a blank shows no foreground, so only its background
// counts.
testing::AssertionResult CellIs(const PtyTerminal& term, int row, int col, char32_t glyph, int fg,
                                int bg, const char* part) {
  const Cell cell = term.CellAt(row, col);
  if (cell.ch != glyph) {
    return testing::AssertionFailure()
           << part << " cell (" << row << ", " << col << ") shows U+" << std::hex
           << static_cast<int>(cell.ch) << ", not U+" << static_cast<int>(glyph);
  }
  // Blink and reverse fail a cell even when it is blank.
  if (cell.bgIndex != bg || (glyph != U' ' && cell.fgIndex != fg) || cell.blink || cell.reverse) {
    return testing::AssertionFailure()
           << part << " cell (" << row << ", " << col << ") is colour " << cell.fgIndex << " on "
           << cell.bgIndex << (cell.blink ? " blinking" : "") << (cell.reverse ? " reversed" : "")
           << ", not " << fg << " on " << bg;
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult FrameShows(const PtyTerminal& term, const MenuLayout& layout,
                                    const MenuState& state) {
  const int left = layout.left, right = layout.Right();
  const int top = layout.top, bottom = layout.Bottom();
  // Typed text has a blank on each side: "12" takes the first four interior columns of the bottom
  // border.
  const std::string typed = state.typed.empty() ? "" : " " + state.typed + " ";
  const int headerCol = layout.HeaderCol();
  const std::string header = layout.header.substr(0, Interior);

  auto border = [&](int row, int col, char32_t glyph, const char* part) {
    return CellIs(term, row, col, glyph, White, Black, part);
  };
  for (int col = left + 1; col < right; ++col) {
    char32_t topGlyph = U'\u2550';
    // Negative to the left of the header, so the sign is tested before h becomes an unsigned
    // index.
    const int h = col - headerCol;
    if (!header.empty() && h >= 0 && h < static_cast<int>(header.size()))
      topGlyph = static_cast<unsigned char>(header[static_cast<std::size_t>(h)]);
    if (auto r = border(top, col, topGlyph, "top border"); !r) return r;

    char32_t bottomGlyph = U'\u2550';
    const int t = col - (left + 1);
    if (t < static_cast<int>(typed.size()))
      bottomGlyph = static_cast<unsigned char>(typed[static_cast<std::size_t>(t)]);
    if (auto r = border(bottom, col, bottomGlyph, "bottom border"); !r) return r;
  }
  const bool marks = layout.Scrolls();
  if (auto r = border(top, left, U'\u2552', "top-left corner"); !r) return r;
  if (auto r = border(top, right, marks ? U'\u2191' : U'\u2555', "top-right corner"); !r) return r;
  if (auto r = border(bottom, left, U'\u2558', "bottom-left corner"); !r) return r;
  if (auto r = border(bottom, right, marks ? U'\u2193' : U'\u255B', "bottom-right corner"); !r)
    return r;
  // SliderRow divides by the title count less one, so it is called only when the list scrolls. 0
  // means no slider, as the loop below starts under the top border.
  const int slider = marks ? layout.SliderRow(state.highlighted) : 0;
  for (int row = top + 1; row < bottom; ++row) {
    if (auto r = border(row, left, U'\u2502', "left border"); !r) return r;
    if (auto r = border(row, right, row == slider ? U'\u2593' : U'\u2502', "right border"); !r)
      return r;
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult ItemsShow(const PtyTerminal& term, const MenuLayout& layout,
                                   const MenuState& state) {
  for (int i = 0; i < layout.Rows(); ++i) {
    const int item = state.first + i;
    const int row = layout.top + 1 + i;
    const std::string expected = layout.ItemShown(item);
    // The whole row is compared first, so a wrong text is reported as two readable lines and not
    // as one cell.
    const std::string shown = term.Text(row, layout.left + 1, Interior);
    if (shown != expected) {
      return testing::AssertionFailure() << "item row " << row << " shows\n  \"" << shown
                                         << "\"\nnot item " << item << "\n  \"" << expected << "\"";
    }
    const bool bar = item == state.highlighted;
    // The padding blanks are checked too, so the bar's background must reach the last interior
    // column.
    for (int c = 0; c < Interior; ++c) {
      const int col = layout.left + 1 + c;
      const auto glyph = static_cast<unsigned char>(expected[static_cast<std::size_t>(c)]);
      if (auto r = CellIs(term, row, col, glyph, bar ? White : LightGrey, bar ? Blue : Black,
                          bar ? "bar" : "item");
          !r) {
        return r << " (item " << item << ")";
      }
    }
  }
  return testing::AssertionSuccess();
}

}  // namespace

// SGR button codes: 0 is left, 1 middle, 2 right.
std::string LeftClick(int col, int row) { return MouseReport(0, col, row); }
std::string RightClick(int col, int row) { return MouseReport(2, col, row); }
std::string MiddleClick(int col, int row) { return MouseReport(1, col, row); }

// Centres the cut header in the full 61 columns, borders included. Ten characters at left 10 give
// 10 + 51 / 2 = 35; an odd remainder leaves the spare column on the right.
int MenuLayout::HeaderCol() const {
  const int length =
      static_cast<int>(header.size()) < Interior ? static_cast<int>(header.size()) : Interior;
  return left + (61 - length) / 2;
}

// Scales the item number to the item rows, rounding down. With top 5 and 12 titles, item 1 gives
// row 6, item 7 gives 6 + 48 / 11 = 10 and item 12 gives 14. Needs at least two titles.
int MenuLayout::SliderRow(int highlighted) const {
  return top + 1 + (highlighted - 1) * (Rows() - 1) / (Count() - 1);
}

// Items count from 1; at() throws for a number outside the list. The number uses up part of the
// width: "3. " leaves 56 columns for the title.
std::string MenuLayout::ItemShown(int n) const {
  std::string text = std::to_string(n) + ". " + titles.at(static_cast<std::size_t>(n - 1));
  text.resize(Interior, ' ');
  return text;
}

// The four setting lines come first, and the header goes in uncut. Article files must be named to
// match: item 1 is ART1.TXT.
std::vector<std::string> MenuLayout::IndexLines(const std::string& titleImage) const {
  std::vector<std::string> lines = {std::to_string(left) + "," + std::to_string(top), titleImage,
                                    header, "Welcome to the menu test"};
  for (std::size_t i = 0; i < titles.size(); ++i)
    lines.push_back("ART" + std::to_string(i + 1) + ".TXT;" + titles[i]);
  return lines;
}

testing::AssertionResult MenuShows(const PtyTerminal& term, const MenuLayout& layout,
                                   const MenuState& state) {
  if (auto r = FrameShows(term, layout, state); !r) return r;
  return ItemsShow(term, layout, state);
}

testing::AssertionResult WaitForMenu(PtyTerminal& term, const MenuLayout& layout,
                                     const MenuState& state) {
  std::ostringstream what;
  what << "the menu with items " << state.first << " to " << state.first + layout.Rows() - 1
       << ", item " << state.highlighted << " highlighted";
  if (!state.typed.empty()) what << ", \"" << state.typed << "\" typed";
  return term.WaitForCheck([&] { return MenuShows(term, layout, state); }, what.str());
}

testing::AssertionResult StartAtMenu(PtyTerminal& term, const IssueDir& dir,
                                     const MenuLayout& layout, const std::string& figure,
                                     const char* binary) {
  term.Start(dir.Path(), binary);
  if (auto bar = WaitForWelcomeBar(term, figure); !bar) return bar;
  // The empty state is the default one: item 1 on top and highlighted, nothing typed.
  return WaitForMenu(term, layout, {});
}

}  // namespace kova::e2e
