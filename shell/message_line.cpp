#include "shell/message_line.h"

#include <string>

#include "platform/heap.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/video.h"

namespace kova::shell {

namespace {
constexpr char StartMessageLine[] = "Welcome";
constexpr std::uint8_t StartMessageRow = 25;
}  // namespace

platform::Text MessageLine = StartMessageLine;
std::uint8_t MessageRow = StartMessageRow;

void SetMessageLine(std::string_view text) { MessageLine = platform::CutText(text); }

void ResetMessageLine() {
  MessageLine = StartMessageLine;
  MessageRow = StartMessageRow;
}

namespace {

constexpr int LastColumn = 80;

bool IsShadeBlock(std::uint8_t c) { return c >= 176 && c <= 178; }

// Writes shown characters one column after another; a text that shows more than 80 is
// cut at column 80 rather than running on into the next row.
class BarWriter {
 public:
  explicit BarWriter(int row) : row_(row) {}
  void Put(std::uint8_t ch, std::uint8_t attr) { platform::PutCell(row_, col_++, ch, attr); }
  void FillRest(std::uint8_t attr) {
    if (col_ <= LastColumn)
      platform::FillAt(static_cast<std::uint16_t>(LastColumn + 1 - col_), ' ', row_, col_, attr);
  }

 private:
  int row_;
  int col_ = 1;
};

void ShowFreeMemory() {
  std::string figure = std::to_string(platform::HeapFreeTotal() / 1024) + "k";
  platform::WriteAt(figure, platform::ScreenRows(),
                    LastColumn + 1 - static_cast<int>(figure.size()), PlainAttr);
}

}  // namespace

void PaintMessageLine() {
  platform::HideMouse();
  const platform::Text text = MessageLine;
  BarWriter bar(MessageRow);
  std::uint8_t attr = PlainAttr;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t c = platform::Byte(text[i]);
    if (IsShadeBlock(c)) {
      bar.Put(c, HighlightAttr);
    } else if (c > 128 || c == '~') {
      // A marker or a tilde shows the next character, whatever it is; as the last
      // character it has nothing to show.
      if (i + 1 < text.size())
        bar.Put(platform::Byte(text[++i]), c == '~' ? HighlightAttr : MarkedAttr);
    } else if (c == '^') {
      attr = HighlightAttr;
    } else {
      if (c == ' ') attr = PlainAttr;
      bar.Put(c, attr);
    }
  }
  bar.FillRest(attr);
  if (MessageRow >= platform::ScreenRows()) {
    ShowFreeMemory();
  } else {
    MessageRow = static_cast<std::uint8_t>(platform::ScreenRows());
  }
  platform::ShowMouse();
  platform::FlushIfDue();
}

}  // namespace kova::shell
