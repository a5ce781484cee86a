#include "session/message_line.h"

#include <algorithm>
#include <string>

#include "platform/heap.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/video.h"

namespace kova::session {

void MessageLine::Set(std::string_view text) {
  Text.assign(text.substr(0, platform::MaxTextLength));
}

std::string ShownAsIs(std::string_view text) {
  std::string shown;
  WalkMarkup(text, [&](const MarkupPiece& piece) {
    if (piece.kind != MarkupPiece::Kind::Plain && piece.kind != MarkupPiece::Kind::Shade)
      shown.push_back('~');
    shown.push_back(text[piece.at]);
    // The character a tilde or marker would have shown is a piece of its own here.
    if (piece.showsNext) {
      const std::string_view rest = text.substr(piece.at + 1);
      shown += ShownAsIs(rest.substr(0, 1));
    }
    return true;
  });
  return shown;
}

void MessageLine::ToBottom() {
  Row = static_cast<std::uint16_t>(platform::ScreenRows());
  barShown_ = false;
}

namespace {

constexpr int LastColumn = 80;

// Writes shown characters one column after another, only those that fall within the
// columns asked for; a text that shows more than 80 is cut at column 80 rather than
// running on into the next row.
class BarWriter {
 public:
  BarWriter(int row, int firstCol, int lastCol) : row_(row), first_(firstCol), last_(lastCol) {}
  void Put(std::uint8_t ch, std::uint8_t attr) {
    if (col_ >= first_) platform::PutCell(row_, col_, ch, attr);
    ++col_;
  }
  void FillRest(std::uint8_t attr) {
    const int from = col_ > first_ ? col_ : first_;
    if (from <= last_)
      platform::FillAt(static_cast<std::uint16_t>(last_ + 1 - from), ' ', row_, from, attr);
  }
  bool Done() const { return col_ > last_; }

 private:
  int row_;
  int first_;
  int last_;
  int col_ = 1;
};

// The bar of `text` on `row`, columns `firstCol` to `lastCol` of it.
void PaintBar(const platform::Text& text, int row, int firstCol, int lastCol) {
  BarWriter bar(row, firstCol, lastCol);
  std::uint8_t attr = PlainAttr;
  WalkMarkup(text, [&](const MarkupPiece& piece) {
    const std::uint8_t c = platform::Byte(text[piece.at]);
    switch (piece.kind) {
      case MarkupPiece::Kind::Shade: bar.Put(c, HighlightAttr); break;
      case MarkupPiece::Kind::Tilde:
      case MarkupPiece::Kind::Marker:
        // As the last character it has nothing to show.
        if (piece.showsNext) {
          bar.Put(platform::Byte(text[piece.at + 1]),
                  piece.kind == MarkupPiece::Kind::Tilde ? HighlightAttr : MarkedAttr);
        }
        break;
      case MarkupPiece::Kind::Caret: attr = HighlightAttr; break;
      case MarkupPiece::Kind::Plain:
        if (c == ' ') attr = PlainAttr;
        bar.Put(c, attr);
        break;
    }
    return !bar.Done();
  });
  bar.FillRest(attr);
}

std::size_t FreeKiB() { return platform::HeapFreeTotal() / 1024; }
std::string FreeMemoryFigure() { return std::to_string(FreeKiB()) + "k"; }

}  // namespace

void MessageLine::ShowFreeMemory(const std::string& figure) {
  figureWidth_ = static_cast<int>(figure.size());
  shownKiB_ = static_cast<long>(FreeKiB());
  platform::WriteAt(figure, platform::ScreenRows(), LastColumn + 1 - figureWidth_, PlainAttr);
}

std::span<const std::uint8_t> MessageLine::BottomRowCells() {
  const platform::Console& console = platform::CurrentConsole();
  const auto offset = static_cast<std::size_t>(console.CellOffset(console.ScreenRows(), 1));
  return console.Memory().subspan(offset, platform::RowBytes);
}

bool MessageLine::BottomRowShowsPaint() {
  if (Row != platform::ScreenRows() || !barShown_ || shownBar_ != Text) return false;
  if (static_cast<long>(FreeKiB()) != shownKiB_) return false;
  const std::span<const std::uint8_t> cells = BottomRowCells();
  return std::equal(cells.begin(), cells.end(), shownRow_.begin());
}

void MessageLine::Paint() {
  platform::HideMouse();
  // The same text and figure paint the same cells: a row that still shows them is left.
  if (!BottomRowShowsPaint()) {
    PaintBar(Text, Row, 1, LastColumn);
    barShown_ = Row == platform::ScreenRows();
    if (barShown_) shownBar_ = Text;
    if (Row >= platform::ScreenRows()) {
      ShowFreeMemory(FreeMemoryFigure());
    } else {
      Row = static_cast<std::uint16_t>(platform::ScreenRows());
    }
    KeepBottomRow();
  }
  platform::ShowMouse();
  platform::FlushIfDue();
}

void MessageLine::KeepBottomRow() {
  const std::span<const std::uint8_t> cells = BottomRowCells();
  std::copy(cells.begin(), cells.end(), shownRow_.begin());
}

void MessageLine::PaintFigure() {
  // Only a bottom row that still shows the bar of this text can keep it; any other paint is
  // the whole one.
  if (Row != platform::ScreenRows() || !barShown_ || shownBar_ != Text) {
    Paint();
    return;
  }
  // Four lines share a kilobyte: the same figure again would change no cell.
  if (static_cast<long>(FreeKiB()) == shownKiB_) return;
  platform::HideMouse();
  const std::string figure = FreeMemoryFigure();
  const int width = static_cast<int>(figure.size());
  // A figure narrower than the last uncovers columns of the bar.
  if (figureWidth_ > width) PaintBar(Text, Row, LastColumn + 1 - figureWidth_, LastColumn - width);
  ShowFreeMemory(figure);
  KeepBottomRow();
  platform::ShowMouse();
  platform::FlushIfDue();
}

}  // namespace kova::session
