#include "platform/pick_list.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/strings.h"
#include "platform/video.h"

namespace kova::platform {

PickHook PickMoveHook = nullptr;
std::uint8_t PickSearchMode = 0;
std::uint8_t PickExitKey = 0;
std::uint8_t PickExitCommand = 0;
std::uint8_t PickColumns = 1;

namespace {

bool pickMouse = false;

constexpr std::uint8_t FrameTopLeft = 0xD5, FrameTopRight = 0xB8, FrameBottomLeft = 0xD4,
                       FrameBottomRight = 0xBE, FrameHorizontal = 0xCD, FrameVertical = 0xB3;
constexpr std::uint8_t ArrowUp = 0x18, ArrowDown = 0x19, Slider = 0xB2;
constexpr std::size_t TypedMax = 16;
constexpr int LeftButton = 1, RightButton = 2;

enum class Command { None, Up, Down, PageUp, PageDown, First, Last, Choose, Leave, Help };

// Cells off the screen are dropped: a window placed partly off the screen is drawn
// clipped, and nothing is written outside video memory.
void Put(int row, int col, std::uint8_t ch, std::uint8_t attr) { PutCell(row, col, ch, attr); }

void PutText(int row, int col, std::string_view text, std::uint8_t attr) {
  for (std::size_t i = 0; i < text.size(); ++i) Put(row, col + static_cast<int>(i), Byte(text[i]), attr);
}

class PickSession {
 public:
  PickSession(PickItemText itemText, std::uint16_t count, int left, int top, int right,
              int bottom, bool framed, const PickColours& colours, std::string_view header,
              std::uint16_t first)
      : itemText_(itemText), n_(count), colours_(colours), header_(header) {
    border_ = framed ? 1 : 0;
    left_ = left;
    top_ = top;
    right_ = right;
    width_ = right - left + 1 - 2 * border_;
    k_ = std::min<int>(n_, bottom - top + 1 - 2 * border_);
    bottom_ = top + k_ - 1 + 2 * border_;
    h_ = std::clamp<int>(first, 1, n_);
    t_ = 1;
    ShowHighlighted();
    mouse_ = pickMouse && MousePresent();
  }

  static bool Fits(std::uint16_t count, int left, int top, int right, int bottom, bool framed) {
    int border = framed ? 1 : 0;
    return count > 0 && right - left + 1 - 2 * border >= 1 && bottom - top + 1 - 2 * border >= 1;
  }

  std::uint16_t Run() {
    SaveCells();
    DrawWindow();
    for (;;) {
      Command command = NextCommand();
      if (command == Command::Choose || command == Command::Leave) {
        PickExitCommand = command == Command::Choose ? pick::Choose : pick::Leave;
        break;
      }
      Apply(command);
      if (PickMoveHook != nullptr) PickMoveHook(static_cast<std::uint16_t>(h_));
    }
    RestoreCells();
    return static_cast<std::uint16_t>(h_);
  }

 private:
  // ---- geometry
  int InteriorLeft() const { return left_ + border_; }
  int FirstItemRow() const { return top_ + border_; }
  bool Scrolls() const { return n_ > k_; }

  void ShowHighlighted() {
    if (h_ < t_) t_ = h_;
    if (h_ > t_ + k_ - 1) t_ = h_ - k_ + 1;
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
  void DrawWindow() {
    HideMouse();
    if (border_) DrawFrame();
    for (int row = FirstItemRow(); row < FirstItemRow() + k_; ++row)
      for (int col = InteriorLeft(); col < InteriorLeft() + width_; ++col) Put(row, col, ' ', colours_[0]);
    DrawItems();
    DrawMarks();
    ShowMouse();
  }

  void DrawFrame() {
    const std::uint8_t frame = colours_[1];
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
      PutText(top_, left_ + (right_ - left_ + 1 - length) / 2, header, colours_[2]);
    }
  }

  void DrawItems() {
    for (int i = 0; i < k_; ++i) {
      int item = t_ + i;
      Text text = CutText(itemText_(static_cast<std::uint16_t>(item)), static_cast<std::size_t>(width_));
      text.resize(static_cast<std::size_t>(width_), ' ');
      PutText(FirstItemRow() + i, InteriorLeft(), text, item == h_ ? colours_[3] : colours_[0]);
    }
  }

  void DrawMarks() {
    if (!border_ || !Scrolls()) return;
    const std::uint8_t frame = colours_[1];
    if (mouse_) {
      Put(top_, right_, ArrowUp, frame);
      Put(bottom_, right_, ArrowDown, frame);
      int row = FirstItemRow() + (h_ - 1) * (k_ - 1) / (n_ - 1);
      if (sliderRow_ != 0 && sliderRow_ != row) Put(sliderRow_, right_, FrameVertical, frame);
      Put(row, right_, Slider, frame);
      sliderRow_ = row;
    } else {
      Text mark = " || for more ";
      mark[1] = static_cast<char>(t_ > 1 ? ArrowUp : ' ');
      mark[2] = static_cast<char>(t_ + k_ - 1 < n_ ? ArrowDown : ' ');
      PutText(bottom_, right_ - 14, mark, frame);
    }
  }

  void DrawTyped() {
    if (!border_) return;
    const int columns = static_cast<int>(std::min<std::size_t>(TypedMax, static_cast<std::size_t>(width_)));
    for (int col = InteriorLeft(); col < InteriorLeft() + columns; ++col)
      Put(bottom_, col, FrameHorizontal, colours_[1]);
    if (!typed_.empty())
      PutText(bottom_, InteriorLeft(), CutText(" " + typed_ + " ", static_cast<std::size_t>(columns)), colours_[2]);
  }

  void Redraw() {
    HideMouse();
    DrawItems();
    DrawMarks();
    ShowMouse();
  }

  // ---- input
  // Mouse releases first: a click's release already waits when the next key comes in.
  Command NextCommand() {
    for (;;) {
      std::uint16_t count;
      std::uint8_t col, row;
      // Presses are not commands: buttons count when released.
      for (int b = 1; b <= 3; ++b) TakeMousePress(b, count, col, row);
      if (mouse_) {
        std::optional<Command> command;
        if (TakeMouseRelease(LeftButton, count, col, row)) command = LeftRelease(col, row);
        else if (TakeMouseRelease(RightButton, count, col, row)) command = RightRelease();
        else if (TakeMouseRelease(3, count, col, row)) command = Command::None;
        if (command) {
          ClearTyped();
          return *command;
        }
      }
      if (KeyWaiting()) {
        std::uint8_t key = ReadKeyChar();
        Command command = KeyCommand(key);
        if (command != Command::None || !TypeAhead(key)) ClearTyped();
        return command;
      }
      WaitForInput();
    }
  }

  Command KeyCommand(std::uint8_t key) {
    PickExitKey = key;
    switch (key) {
      case 0: {
        std::uint8_t code = ReadKeyChar();
        switch (code) {
          case scan::Up: case scan::Left: return Command::Up;
          case scan::Down: case scan::Right: return Command::Down;
          case scan::PageUp: return Command::PageUp;
          case scan::PageDown: return Command::PageDown;
          case scan::Home: return Command::First;
          case scan::End: return Command::Last;
          case scan::F1: return Command::Help;
          default: return Command::None;
        }
      }
      case 5: case 23: case 19: return Command::Up;      // Ctrl-E, Ctrl-W, Ctrl-S
      case 24: case 26: case 4: return Command::Down;    // Ctrl-X, Ctrl-Z, Ctrl-D
      case 18: return Command::PageUp;                   // Ctrl-R
      case 3: return Command::PageDown;                  // Ctrl-C
      case 17: {                                         // Ctrl-Q, then R or C with or without Ctrl
        std::uint8_t second = ReadKeyChar();
        if (second == 0) {
          ReadKeyChar();
          return Command::None;
        }
        std::uint8_t letter = second < 32 ? static_cast<std::uint8_t>(second + '@') : UpperCase(second);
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
    if (PickSearchMode != 1 || key < 32 || key > 126) return false;
    if (typed_.size() < TypedMax) typed_.push_back(static_cast<char>(UpperCase(key)));
    int found = Search();
    if (found == 0) {
      ClearTyped();
      return true;
    }
    h_ = found;
    ShowHighlighted();
    Redraw();
    DrawTyped();
    return true;
  }

  // The first item from the highlighted one on, wrapping, whose text starts with the
  // typed text, ignoring case; 0 for none.
  int Search() const {
    for (int step = 0; step < n_; ++step) {
      int item = (h_ - 1 + step) % n_ + 1;
      const Text text = itemText_(static_cast<std::uint16_t>(item));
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
    DrawTyped();
  }

  Command LeftRelease(std::uint8_t col, std::uint8_t row) {
    PickExitKey = 0;
    if (MouseButtonHeld(RightButton) || chord_) {
      chord_ = MouseButtonHeld(RightButton);
      return Command::Help;
    }
    if (CellOffset(row, col) < 0) return Command::None;  // off the screen
    const int firstRow = FirstItemRow();
    if (row >= firstRow && row < firstRow + k_ && col >= InteriorLeft() &&
        col < InteriorLeft() + width_ - 1) {
      int item = t_ + (row - firstRow);
      if (item == h_) return Command::Choose;
      h_ = item;
      Redraw();
      return Command::None;
    }
    if (border_ && Scrolls() && col == right_) {
      if (row == top_) return Command::Up;
      if (row == bottom_) return Command::Down;
      if (row >= firstRow && row < firstRow + k_) {
        // The first item whose slider stands on the clicked row.
        int offset = row - firstRow;
        h_ = 1 + (offset * (n_ - 1) + (k_ - 2)) / (k_ - 1);
        ShowHighlighted();
        Redraw();
      }
    }
    return Command::None;
  }

  Command RightRelease() {
    PickExitKey = 0;
    if (MouseButtonHeld(LeftButton) || chord_) {
      chord_ = MouseButtonHeld(LeftButton);
      return Command::Help;
    }
    return Command::Leave;
  }

  // ---- moves
  void Apply(Command command) {
    const bool allFit = n_ <= k_;
    const int oldH = h_, oldT = t_;
    switch (command) {
      case Command::Up:
        if (h_ > 1) --h_;
        else if (allFit) h_ = n_;
        ShowHighlighted();
        break;
      case Command::Down:
        if (h_ < n_) ++h_;
        else if (allFit) h_ = 1;
        ShowHighlighted();
        break;
      case Command::PageUp:
        if (h_ == 1) {
          if (allFit) h_ = n_;
          ShowHighlighted();
        } else if (t_ == 1) {
          h_ = 1;
        } else {
          h_ = std::max(1, h_ - k_);
          t_ = h_;
        }
        break;
      case Command::PageDown:
        if (h_ == n_) {
          if (allFit) h_ = 1;
          ShowHighlighted();
        } else if (t_ + k_ - 1 >= n_) {
          h_ = n_;
        } else {
          h_ = std::min(n_, h_ + k_);
          t_ = h_ - k_ + 1;
        }
        break;
      case Command::First:
        h_ = 1;
        ShowHighlighted();
        break;
      case Command::Last:
        h_ = n_;
        ShowHighlighted();
        break;
      default:
        break;
    }
    if (h_ != oldH || t_ != oldT) Redraw();
  }

  struct SavedCell {
    std::uint8_t ch, attr;
  };

  PickItemText itemText_;
  int n_;
  const PickColours& colours_;
  Text header_;
  int border_, left_, top_, right_, bottom_, width_, k_;
  int h_, t_;
  bool mouse_ = false;
  bool chord_ = false;
  int sliderRow_ = 0;
  Text typed_;
  std::vector<SavedCell> saved_;
};

}  // namespace

void UseVerticalPickOrder() {
  // One column of items reads down the rows either way; the order only matters for
  // several columns, which this list does not lay out.
}

void PickMouseOn() {
  if (!MousePresent()) return;
  StartMouseEvents();
  pickMouse = true;
}

bool PickList(PickItemText itemText, std::uint16_t count, std::uint8_t left, std::uint8_t top,
              std::uint8_t right, std::uint8_t bottom, bool framed, const PickColours& colours,
              std::string_view header, std::uint16_t& choice) {
  if (!PickSession::Fits(count, left, top, right, bottom, framed)) return false;
  const int cursorRow = CursorRow(), cursorCol = CursorColumn();
  const CursorShape shape = CurrentCursorShape();
  const bool pointerVisible = MouseVisible();
  HideCursor();

  PickSession session(itemText, count, left, top, right, bottom, framed, colours, header, choice);
  choice = session.Run();

  // Presses left over from the pick must not reach whoever reads the mouse next.
  std::uint16_t n;
  std::uint8_t col, row;
  for (int b = 1; b <= 3; ++b) TakeMousePress(b, n, col, row), TakeMouseRelease(b, n, col, row);
  MoveCursor(cursorRow, cursorCol);
  SetCursorShape(shape);
  if (pointerVisible) ShowMouse(); else HideMouse();
  return true;
}

}  // namespace kova::platform
