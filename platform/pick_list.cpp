#include "platform/pick_list.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/strings.h"
#include "platform/video.h"

namespace kova::platform {

namespace {

constexpr std::uint8_t FrameTopLeft = 0xD5, FrameTopRight = 0xB8, FrameBottomLeft = 0xD4,
                       FrameBottomRight = 0xBE, FrameHorizontal = 0xCD, FrameVertical = 0xB3;
constexpr std::uint8_t ArrowUp = 0x18, ArrowDown = 0x19, Slider = 0xB2;
constexpr std::size_t TypedMax = 16;
constexpr int LeftButton = 1, RightButton = 2;

enum class Command {
  None,
  Up,
  Down,
  PageUp,
  PageDown,
  First,
  Last,
  Choose,
  Leave,
  Help,
  Resized,
  ExitKey
};

// Cells off the screen are dropped: a window placed partly off the screen is drawn
// clipped, and nothing is written outside video memory.
void Put(int row, int col, std::uint8_t ch, std::uint8_t attr) { PutCell(row, col, ch, attr); }

void PutText(int row, int col, std::string_view text, std::uint8_t attr) {
  for (std::size_t i = 0; i < text.size(); ++i)
    Put(row, col + static_cast<int>(i), Byte(text[i]), attr);
}

class PickSession {
 public:
  explicit PickSession(const PickRequest& request)
      : request_(request), itemCount_(request.count), header_(request.header) {
    border_ = request.framed ? 1 : 0;
    left_ = request.left;
    top_ = request.top;
    right_ = request.right;
    width_ = right_ - left_ + 1 - 2 * border_;
    rowsAsked_ = request.bottom - top_ + 1 - 2 * border_;
    // A list that takes in items as it goes keeps the room for them.
    itemRows_ = request.work ? rowsAsked_ : std::min<int>(itemCount_, rowsAsked_);
    bottom_ = top_ + itemRows_ - 1 + 2 * border_;
    highlighted_ = std::clamp<int>(request.choice, 1, std::max(itemCount_, 1));
    working_ = request.work != nullptr;
    topItem_ = 1;
    ScrollToHighlighted();
    mouse_ = request.mouse && MousePresent();
  }

  static bool Fits(const PickRequest& request) {
    const int border = request.framed ? 1 : 0;
    return (request.count > 0 || request.work) &&
           request.right - request.left + 1 - 2 * border >= 1 &&
           request.bottom - request.top + 1 - 2 * border >= 1;
  }

  // Each pass takes one command, which changes the state only; Show then paints.
  PickResult Run() {
    SaveCells();
    Show();
    PickResult result{.opened = true};
    for (;;) {
      const Command command = NextCommand();
      Apply(command);
      Show();
      if (command == Command::Resized) {
        result.exit = PickExit::Resized;
        break;
      }
      if (command == Command::ExitKey) {
        result.exit = PickExit::Key;
        result.exitKey = lastKey_;
        break;
      }
      // With nothing to choose yet, Enter does nothing.
      if (command == Command::Choose && itemCount_ == 0) continue;
      if (command == Command::Choose || command == Command::Leave) {
        result.exit = command == Command::Choose ? PickExit::Choose : PickExit::Leave;
        result.exitKey = lastKey_;
        break;
      }
      if (request_.onMove) request_.onMove(static_cast<std::uint16_t>(highlighted_));
    }
    RestoreCells();
    result.choice = static_cast<std::uint16_t>(highlighted_);
    return result;
  }

 private:
  // ---- geometry
  int InteriorLeft() const { return left_ + border_; }
  int FirstItemRow() const { return top_ + border_; }
  bool Scrolls() const { return itemCount_ > itemRows_; }

  void ScrollToHighlighted() {
    if (highlighted_ < topItem_) topItem_ = highlighted_;
    if (highlighted_ > topItem_ + itemRows_ - 1) topItem_ = highlighted_ - itemRows_ + 1;
  }

  // ---- the cells under the window
  void SaveCells() {
    for (int row = top_; row <= bottom_; ++row)
      for (int col = left_; col <= right_; ++col)
        saved_.push_back({CellChar(row, col), CellAttr(row, col)});
  }

  void RestoreCells() {
    std::size_t i = 0;
    for (int row = top_; row <= bottom_; ++row)
      for (int col = left_; col <= right_; ++col, ++i) Put(row, col, saved_[i].ch, saved_[i].attr);
  }

  // ---- drawing
  // The one place that paints: brings the window up to date with the state. The whole
  // window the first time; then the items and marks when the highlighted or the top item
  // moved, and the typed text when it was typed at or emptied. In a narrow window the typed
  // text and the scroll mark share the bottom border: typed text is painted after the
  // mark, so it is whole, and its emptying before, so a mark repainted with it is whole.
  void Show() {
    if (!windowDrawn_) {
      DrawWindow();
      windowDrawn_ = true;
    } else {
      const bool typedStale = !typedDrawn_;
      if (typedStale && typed_.empty()) DrawTyped();
      if (highlighted_ != drawnHighlighted_ || topItem_ != drawnTopItem_) DrawItemsAndMarks();
      if (typedStale && !typed_.empty()) DrawTyped();
    }
    drawnHighlighted_ = highlighted_;
    drawnTopItem_ = topItem_;
    typedDrawn_ = true;
  }

  void DrawWindow() {
    HideMouse();
    if (border_) DrawFrame();
    for (int row = FirstItemRow(); row < FirstItemRow() + itemRows_; ++row)
      for (int col = InteriorLeft(); col < InteriorLeft() + width_; ++col)
        Put(row, col, ' ', request_.colours[pick::Interior]);
    DrawItems();
    DrawMarks();
    ShowMouse();
  }

  void DrawFrame() {
    const std::uint8_t frame = request_.colours[pick::Frame];
    for (int col = left_ + 1; col < right_; ++col) {
      Put(top_, col, FrameHorizontal, frame);
      Put(bottom_, col, FrameHorizontal, frame);
    }
    Put(top_, left_, FrameTopLeft, frame);
    Put(top_, right_, FrameTopRight, frame);
    Put(bottom_, left_, FrameBottomLeft, frame);
    Put(bottom_, right_, FrameBottomRight, frame);
    for (int row = top_ + 1; row < bottom_; ++row) {
      Put(row, left_, FrameVertical, frame);
      Put(row, right_, FrameVertical, frame);
    }
    if (!header_.empty()) {
      Text header = CutText(header_, static_cast<std::size_t>(width_));
      int length = static_cast<int>(header.size());
      PutText(top_, left_ + (right_ - left_ + 1 - length) / 2, header,
              request_.colours[pick::Header]);
    }
  }

  void DrawItems() {
    for (int i = 0; i < itemRows_; ++i) {
      int item = topItem_ + i;
      // Rows kept for items still to come are blank.
      Text text = item > itemCount_ ? Text()
                                    : CutText(request_.itemText(static_cast<std::uint16_t>(item)),
                                              static_cast<std::size_t>(width_));
      text.resize(static_cast<std::size_t>(width_), ' ');
      const bool bar = item == highlighted_ && item <= itemCount_;
      PutText(FirstItemRow() + i, InteriorLeft(), text,
              request_.colours[bar ? pick::Bar : pick::Interior]);
      if (request_.itemMark && item <= itemCount_) {
        const PickSpan span = request_.itemMark(static_cast<std::uint16_t>(item));
        const std::size_t first = std::min(span.first, text.size());
        PutText(FirstItemRow() + i, InteriorLeft() + static_cast<int>(first),
                std::string_view(text).substr(first, span.length),
                request_.colours[bar ? pick::MarkedBar : pick::MarkedItem]);
      }
    }
  }

  void DrawMarks() {
    if (!border_ || !Scrolls()) return;
    const std::uint8_t frame = request_.colours[pick::Frame];
    if (mouse_) {
      Put(top_, right_, ArrowUp, frame);
      Put(bottom_, right_, ArrowDown, frame);
      int row = FirstItemRow() + (highlighted_ - 1) * (itemRows_ - 1) / (itemCount_ - 1);
      if (sliderRow_ != 0 && sliderRow_ != row) Put(sliderRow_, right_, FrameVertical, frame);
      Put(row, right_, Slider, frame);
      sliderRow_ = row;
    } else {
      Text mark = " || for more ";
      mark[1] = static_cast<char>(topItem_ > 1 ? ArrowUp : ' ');
      mark[2] = static_cast<char>(topItem_ + itemRows_ - 1 < itemCount_ ? ArrowDown : ' ');
      PutText(bottom_, right_ - 14, mark, frame);
    }
  }

  void DrawTyped() {
    if (!border_) return;
    const int columns =
        static_cast<int>(std::min<std::size_t>(TypedMax, static_cast<std::size_t>(width_)));
    for (int col = InteriorLeft(); col < InteriorLeft() + columns; ++col)
      Put(bottom_, col, FrameHorizontal, request_.colours[pick::Frame]);
    if (typed_.empty()) return;
    const Text shown = CutText(" " + typed_ + " ", static_cast<std::size_t>(columns));
    PutText(bottom_, InteriorLeft(), shown, request_.colours[pick::Header]);
  }

  void DrawItemsAndMarks() {
    HideMouse();
    DrawItems();
    DrawMarks();
    ShowMouse();
  }

  // ---- input
  // The next command; a change of the screen's height is one. While there is work, it runs
  // between looks at the input, and the window takes in what it found.
  Command NextCommand() {
    while (working_) {
      if (watch_.Changed()) return Command::Resized;
      if (std::optional<Command> command = PollCommand()) return *command;
      std::uint16_t count = static_cast<std::uint16_t>(itemCount_);
      working_ = request_.work(count);
      TakeItems(count);
    }
    std::optional<Command> command;
    watch_.WaitUntil(
        [&] {
          if (!command) command = PollCommand();
          return command.has_value();
        },
        [&] { command = Command::Resized; });
    return *command;
  }

  // New items found by the work: the bar comes onto the first, and the window shows as many
  // as fit.
  void TakeItems(int count) {
    if (count <= itemCount_) return;
    itemCount_ = count;
    drawnHighlighted_ = 0;  // the items and marks are painted again
    Show();
  }

  // A command from the input that waits; none when nothing does. Mouse releases first: a
  // click's release already waits when the next key comes in.
  std::optional<Command> PollCommand() {
    std::uint16_t count, col, row;
    // Presses are not commands: buttons count when released.
    for (int button = 1; button <= 3; ++button) TakeMousePress(button, count, col, row);
    if (mouse_) {
      std::optional<Command> command;
      if (TakeMouseRelease(LeftButton, count, col, row))
        command = LeftRelease(col, row);
      else if (TakeMouseRelease(RightButton, count, col, row))
        command = RightRelease();
      else if (TakeMouseRelease(3, count, col, row))
        command = Command::None;
      if (command) {
        ClearTyped();
        return command;
      }
    }
    if (KeyWaiting()) {
      std::uint8_t key = ReadKeyChar();
      if (typed_.empty() && IsExitKey(key)) {
        lastKey_ = key;
        return Command::ExitKey;
      }
      Command command = KeyCommand(key);
      if (command != Command::None || !TypeAhead(key)) ClearTyped();
      return command;
    }
    return std::nullopt;
  }

  bool IsExitKey(std::uint8_t key) const {
    if (key == 0) return false;
    for (const char exit : request_.exitKeys)
      if (UpperCase(Byte(exit)) == UpperCase(key) && (key < 0x80)) return true;
    return false;
  }

  Command KeyCommand(std::uint8_t key) {
    lastKey_ = key;
    switch (key) {
      case 0: {
        std::uint8_t code = ReadKeyChar();
        switch (code) {
          case scan::Up:
          case scan::WheelUp:
          case scan::Left: return Command::Up;
          case scan::Down:
          case scan::WheelDown:
          case scan::Right: return Command::Down;
          case scan::PageUp: return Command::PageUp;
          case scan::PageDown: return Command::PageDown;
          case scan::Home: return Command::First;
          case scan::End: return Command::Last;
          case scan::F1: return Command::Help;
          default: return Command::None;
        }
      }
      case 5:
      case 23:
      case 19: return Command::Up;  // Ctrl-E, Ctrl-W, Ctrl-S
      case 24:
      case 26:
      case 4: return Command::Down;      // Ctrl-X, Ctrl-Z, Ctrl-D
      case 18: return Command::PageUp;   // Ctrl-R
      case 3: return Command::PageDown;  // Ctrl-C
      case 17: {                         // Ctrl-Q, then R or C with or without Ctrl
        std::uint8_t second = ReadKeyChar();
        if (second == 0) {
          ReadKeyChar();
          return Command::None;
        }
        std::uint8_t letter =
            second < 32 ? static_cast<std::uint8_t>(second + '@') : UpperCase(second);
        if (letter == 'R') return Command::First;
        if (letter == 'C') return Command::Last;
        return Command::None;
      }
      case KeyEnter: return Command::Choose;
      case KeyEscape: return Command::Leave;
      default: return Command::None;
    }
  }

  // A character for the typed text: true when it was one (found or not).
  bool TypeAhead(std::uint8_t key) {
    if (!request_.typeAhead || key < 32 || key > 126) return false;
    if (typed_.size() < TypedMax) typed_.push_back(static_cast<char>(UpperCase(key)));
    typedDrawn_ = false;
    int found = Search();
    if (found == 0) {
      ClearTyped();
      return true;
    }
    highlighted_ = found;
    ScrollToHighlighted();
    return true;
  }

  // The first item from the highlighted one on, wrapping, whose text starts with the
  // typed text, ignoring case; 0 for none.
  int Search() const {
    for (int step = 0; step < itemCount_; ++step) {
      int item = (highlighted_ - 1 + step) % itemCount_ + 1;
      const Text text = request_.itemText(static_cast<std::uint16_t>(item));
      std::string_view rest = text;
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      if (rest.size() < typed_.size()) continue;
      bool match = true;
      for (std::size_t i = 0; i < typed_.size() && match; ++i)
        match = UpperCase(Byte(rest[i])) == Byte(typed_[i]);
      if (match) return item;
    }
    return 0;
  }

  void ClearTyped() {
    if (typed_.empty()) return;
    typed_.clear();
    typedDrawn_ = false;
  }

  Command LeftRelease(int col, int row) {
    lastKey_ = 0;
    if (MouseButtonHeld(RightButton) || chord_) {
      chord_ = MouseButtonHeld(RightButton);
      return Command::Help;
    }
    if (CellOffset(row, col) < 0) return Command::None;  // off the screen
    const int firstRow = FirstItemRow();
    if (row >= firstRow && row < firstRow + itemRows_ && col >= InteriorLeft() &&
        col < InteriorLeft() + width_ - 1) {
      int item = topItem_ + (row - firstRow);
      if (item > itemCount_) return Command::None;
      if (item == highlighted_) return Command::Choose;
      highlighted_ = item;
      return Command::None;
    }
    if (border_ && Scrolls() && col == right_) {
      if (row == top_) return Command::Up;
      if (row == bottom_) return Command::Down;
      if (row >= firstRow && row < firstRow + itemRows_) {
        // The first item whose slider stands on the clicked row; with one item row the
        // slider of every item stands there.
        const int offset = row - firstRow;
        highlighted_ = itemRows_ == 1
                           ? 1
                           : 1 + (offset * (itemCount_ - 1) + (itemRows_ - 2)) / (itemRows_ - 1);
        ScrollToHighlighted();
      }
    }
    return Command::None;
  }

  Command RightRelease() {
    lastKey_ = 0;
    if (MouseButtonHeld(LeftButton) || chord_) {
      chord_ = MouseButtonHeld(LeftButton);
      return Command::Help;
    }
    return Command::Leave;
  }

  // ---- moves: the state only, Show paints
  void Apply(Command command) {
    if (itemCount_ == 0) return;
    const bool allFit = !Scrolls();
    switch (command) {
      case Command::Up:
        if (highlighted_ > 1)
          --highlighted_;
        else if (allFit)
          highlighted_ = itemCount_;
        ScrollToHighlighted();
        break;
      case Command::Down:
        if (highlighted_ < itemCount_)
          ++highlighted_;
        else if (allFit)
          highlighted_ = 1;
        ScrollToHighlighted();
        break;
      case Command::PageUp:
        if (highlighted_ == 1) {
          if (allFit) highlighted_ = itemCount_;
          ScrollToHighlighted();
        } else if (topItem_ == 1) {
          highlighted_ = 1;
        } else {
          highlighted_ = std::max(1, highlighted_ - itemRows_);
          topItem_ = highlighted_;
        }
        break;
      case Command::PageDown:
        if (highlighted_ == itemCount_) {
          if (allFit) highlighted_ = 1;
          ScrollToHighlighted();
        } else if (topItem_ + itemRows_ - 1 >= itemCount_) {
          highlighted_ = itemCount_;
        } else {
          highlighted_ = std::min(itemCount_, highlighted_ + itemRows_);
          topItem_ = highlighted_ - itemRows_ + 1;
        }
        break;
      case Command::First:
        highlighted_ = 1;
        ScrollToHighlighted();
        break;
      case Command::Last:
        highlighted_ = itemCount_;
        ScrollToHighlighted();
        break;
      default: break;
    }
  }

  struct SavedCell {
    std::uint8_t ch, attr;
  };

  const PickRequest& request_;
  int itemCount_;
  Text header_;
  int border_, left_, top_, right_, bottom_, width_;
  int itemRows_;     // item rows the window shows
  int rowsAsked_;    // item rows the request leaves room for
  bool working_;     // the request's work is not done
  int highlighted_;  // the item under the bar
  int topItem_;      // the item on the first item row
  bool mouse_ = false;
  bool chord_ = false;
  Text typed_;
  std::vector<SavedCell> saved_;
  // What the window shows, for Show to compare with.
  bool windowDrawn_ = false;
  int drawnHighlighted_ = 0, drawnTopItem_ = 0;
  bool typedDrawn_ = true;
  int sliderRow_ = 0;
  // The key of the last command read; 0 for a button.
  std::uint8_t lastKey_ = 0;
  // The screen's height the window was placed for.
  ResizeWatch watch_;
};

}  // namespace

PickResult PickList(const PickRequest& request) {
  if (request.mouse) StartMouseEvents();
  if (!PickSession::Fits(request)) return {.choice = request.choice};
  const int cursorRow = CursorRow(), cursorCol = CursorColumn();
  const CursorShape shape = CurrentCursorShape();
  const bool pointerVisible = MouseVisible();
  HideCursor();

  const PickResult result = PickSession(request).Run();

  // Presses left over from the pick must not reach whoever reads the mouse next.
  std::uint16_t clicks, col, row;
  for (int button = 1; button <= 3; ++button)
    TakeMousePress(button, clicks, col, row), TakeMouseRelease(button, clicks, col, row);
  MoveCursor(cursorRow, cursorCol);
  SetCursorShape(shape);
  if (pointerVisible)
    ShowMouse();
  else
    HideMouse();
  return result;
}

}  // namespace kova::platform
