#include "platform/line_editor.h"

#include <algorithm>
#include <string>

#include "platform/keyboard.h"
#include "platform/strings.h"
#include "platform/video.h"

namespace kova::platform {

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
  explicit EditSession(const EditRequest& request)
      : request_(request),
        fieldCol_(request.col + static_cast<int>(request.prompt.size())),
        max_(std::min(request.maxLength, EditMaxLength)),
        start_(request.text.substr(0, max_)),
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
  // The height counts from the field just drawn.
  void AwaitKey() {
    ResizeWatch watch;
    watch.WaitUntil(KeyWaiting, [this] {
      if (request_.onResize) request_.onResize();
      Draw();
    });
  }

  int Row() const { return request_.row == 0 ? ScreenRows() : request_.row; }

  void Draw() const {
    const int row = Row();
    const std::string_view prompt = request_.prompt;
    // Cell by cell, so that nothing runs on past column 80 into the next row.
    for (std::size_t i = 0; i < prompt.size(); ++i)
      PutCell(row, request_.col + static_cast<int>(i), Byte(prompt[i]), request_.promptAttr);
    for (std::size_t i = 0; i <= max_; ++i) {
      const int col = fieldCol_ + static_cast<int>(i);
      if (i >= text_.size()) {
        PutCell(row, col, request_.fillChar, request_.fieldAttr);
      } else if (const std::uint8_t ch = Byte(text_[i]); ch < 32) {
        PutCell(row, col, static_cast<std::uint8_t>(ch + 64), request_.ctrlAttr);
      } else {
        PutCell(row, col, ch, request_.fieldAttr);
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
        // The second key may be a while coming: a new height meanwhile lays the screen out
        // and draws the prompt again, as any wait of the editor does.
        AwaitKey();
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

  const EditRequest& request_;
  int fieldCol_;
  std::size_t max_;
  Text start_;
  Text text_;
  std::size_t pos_;
  bool insert_ = true;
};

}  // namespace

EditResult EditLine(const EditRequest& request) {
  const int savedRow = CursorRow(), savedCol = CursorColumn();
  const CursorShape savedShape = CurrentCursorShape();

  EditSession session(request);
  EditResult result;
  result.escaped = !session.Run();
  // A cancel gives back the caller's text whole, not the copy cut to the field.
  result.text =
      Text(TrimBlanks(result.escaped ? request.text : std::string_view(session.Edited())));

  MoveCursor(savedRow, savedCol);
  SetCursorShape(savedShape);
  return result;
}

}  // namespace kova::platform
