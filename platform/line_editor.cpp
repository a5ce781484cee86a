#include "platform/line_editor.h"

#include <algorithm>
#include <string>

#include "platform/keyboard.h"
#include "platform/strings.h"
#include "platform/video.h"

namespace kova::platform {

std::uint8_t EditFillChar = ' ';
void (*EditResizeHook)() = nullptr;

namespace {

constexpr std::uint8_t CtrlP = 16, CtrlR = 18, CtrlT = 20, CtrlY = 25;

// Words are runs of anything but the blank; a control character belongs to its word.
bool IsBlank(char c) { return c == ' '; }

// The control character that Ctrl-P makes of `key`; false for a key that has none.
bool ControlCharOf(std::uint8_t key, std::uint8_t& ctrl) {
  const bool letter = (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
  const bool punct = key == '@' || (key >= '[' && key <= '_');
  if (key >= 32 && !letter && !punct) return false;
  ctrl = key < 32 ? key : static_cast<std::uint8_t>(key & 0x1F);
  return true;
}

class EditSession {
 public:
  EditSession(std::string_view prompt, int row, int col, std::size_t maxLength,
              std::uint8_t promptAttr, std::uint8_t fieldAttr, std::uint8_t ctrlAttr,
              std::string_view start)
      : prompt_(prompt),
        row_(row),
        col_(col),
        fieldCol_(col + static_cast<int>(prompt.size())),
        max_(maxLength),
        promptAttr_(promptAttr),
        fieldAttr_(fieldAttr),
        ctrlAttr_(ctrlAttr),
        start_(start.substr(0, maxLength)),
        text_(start_),
        // The cursor starts after the starting text, ready to add to it.
        pos_(text_.size()) {}

  // Edits until Enter (true) or Escape (false).
  bool Run() {
    SetInsert(true);
    for (;;) {
      Draw();
      AwaitKey();
      const std::uint8_t key = ReadKeyChar();
      if (key == KeyEnter) return true;
      if (key == KeyEscape) return false;
      if (key == 0)
        ExtendedKey(ReadKeyChar());
      else
        PlainKey(key);
    }
  }

  const Text& Edited() const { return text_; }

 private:
  void SetInsert(bool on) {
    insert_ = on;
    SetCursorShape(on ? CursorShape::Block : CursorShape::Normal);
    SetKeyboardInsertState(on);
  }

  // While no key waits, a new height of the screen draws the prompt and the field again.
  void AwaitKey() {
    std::uint64_t laidOutFor = ScreenRowChanges();
    while (!KeyWaiting()) {
      WaitForInput();
      if (ScreenRowChanges() == laidOutFor) continue;
      laidOutFor = ScreenRowChanges();
      if (EditResizeHook != nullptr) EditResizeHook();
      Draw();
    }
  }

  int Row() const { return row_ == 0 ? ScreenRows() : row_; }

  void Draw() const {
    const int row = Row();
    // Cell by cell, so that nothing runs on past column 80 into the next row.
    for (std::size_t i = 0; i < prompt_.size(); ++i)
      PutCell(row, col_ + static_cast<int>(i), Byte(prompt_[i]), promptAttr_);
    for (std::size_t i = 0; i <= max_; ++i) {
      const int col = fieldCol_ + static_cast<int>(i);
      if (i >= text_.size()) {
        PutCell(row, col, EditFillChar, fieldAttr_);
      } else if (const std::uint8_t ch = Byte(text_[i]); ch < 32) {
        PutCell(row, col, static_cast<std::uint8_t>(ch + 64), ctrlAttr_);
      } else {
        PutCell(row, col, ch, fieldAttr_);
      }
    }
    // A position past the row's end shows on its last column rather than not at all.
    MoveCursor(row, std::min(fieldCol_ + static_cast<int>(pos_), ScreenColumns));
  }

  void Type(std::uint8_t ch) {
    const char c = static_cast<char>(ch);
    if (insert_ || pos_ == text_.size()) {
      if (text_.size() >= max_) return;
      text_.insert(pos_, 1, c);
    } else {
      text_[pos_] = c;
    }
    ++pos_;
  }

  std::size_t PreviousWordStart() const {
    std::size_t p = pos_;
    while (p > 0 && IsBlank(text_[p - 1])) --p;
    while (p > 0 && !IsBlank(text_[p - 1])) --p;
    return p;
  }

  std::size_t NextWordStart() const {
    std::size_t p = pos_;
    while (p < text_.size() && !IsBlank(text_[p])) ++p;
    while (p < text_.size() && IsBlank(text_[p])) ++p;
    return p;
  }

  void PlainKey(std::uint8_t key) {
    switch (key) {
      case KeyBackspace:
        if (pos_ > 0) text_.erase(--pos_, 1);
        return;
      case CtrlY:
        text_.clear();
        pos_ = 0;
        return;
      case CtrlT: text_.erase(pos_, NextWordStart() - pos_); return;
      case CtrlR:
        text_ = start_;
        pos_ = text_.size();
        return;
      case CtrlP: {
        const std::uint8_t next = ReadKeyChar();
        std::uint8_t ctrl;
        if (next == 0)
          ReadKeyChar();  // an extended key makes no character
        else if (ControlCharOf(next, ctrl))
          Type(ctrl);
        return;
      }
      default:
        if (key >= 32) Type(key);
    }
  }

  void ExtendedKey(std::uint8_t code) {
    switch (code) {
      case scan::Left:
        if (pos_ > 0) --pos_;
        break;
      case scan::Right:
        if (pos_ < text_.size()) ++pos_;
        break;
      case scan::Home: pos_ = 0; break;
      case scan::End: pos_ = text_.size(); break;
      case scan::CtrlLeft: pos_ = PreviousWordStart(); break;
      case scan::CtrlRight: pos_ = NextWordStart(); break;
      case scan::Insert: SetInsert(!insert_); break;
      case scan::Delete:
        if (pos_ < text_.size()) text_.erase(pos_, 1);
        break;
      case scan::CtrlEnd: text_.erase(pos_); break;
      case scan::CtrlHome:
        text_.erase(0, pos_);
        pos_ = 0;
        break;
      default: break;
    }
  }

  std::string_view prompt_;
  int row_, col_, fieldCol_;
  std::size_t max_;
  std::uint8_t promptAttr_, fieldAttr_, ctrlAttr_;
  Text start_;
  Text text_;
  std::size_t pos_;
  bool insert_ = true;
};

}  // namespace

void EditLine(std::string_view prompt, std::uint8_t row, std::uint8_t col, std::uint8_t maxLength,
              std::uint8_t promptAttr, std::uint8_t fieldAttr, std::uint8_t ctrlAttr, bool& escaped,
              Text& text) {
  const int savedRow = CursorRow(), savedCol = CursorColumn();
  const CursorShape savedShape = CurrentCursorShape();

  EditSession session(prompt, row, col, std::min(maxLength, EditMaxLength), promptAttr, fieldAttr,
                      ctrlAttr, text);
  escaped = !session.Run();
  // A cancel gives back the caller's text whole, not the copy cut to the field.
  text = Text(TrimBlanks(escaped ? std::string_view(text) : std::string_view(session.Edited())));

  MoveCursor(savedRow, savedCol);
  SetCursorShape(savedShape);
}

}  // namespace kova::platform
