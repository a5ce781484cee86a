#include "viewer/search.h"

#include <utility>

#include "platform/keyboard.h"
#include "platform/line_editor.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "session/session.h"
#include "viewer/line_store.h"
#include "viewer/page_display.h"

namespace kova::viewer {

namespace {

constexpr std::string_view Prompt = "Text to search for: ";
// Row 0: the prompt stands on the bottom row, whatever the screen's height.
constexpr std::uint8_t PromptRow = 0, PromptCol = 1, SearchTextLength = 40;
constexpr std::uint8_t PromptAttr = 0x1F, FieldAttr = 0x1E, ControlAttr = 0x00;
constexpr std::uint8_t SearchFillChar = 250;  // a small centred dot
constexpr int NotFoundPauseMs = 500;

// The page and the message line as they stand, on the screen as tall as it is now.
void LayOutAgain(ViewerState& state) {
  HoldToPage(state);
  PaintPage(state);
  state.Run->Message.ToBottom();
  state.Run->Message.Paint();
}

// Asks for a new text; false when the user cancelled.
bool AskForText(ViewerState& state) {
  state.SearchText.clear();
  // The page follows a change of the screen's height under the prompt.
  return AskSearchText(state.Run->Message, state.SearchText, [&state] { LayOutAgain(state); });
}

// The first line of the article's `count` after `after` that holds `text`, byte for byte
// with its codes; 0 for none. The empty text is in no line.
std::uint16_t FindLine(const LineStore& article, std::string_view text, std::uint16_t after,
                       std::uint16_t count) {
  if (text.empty()) return 0;
  for (std::uint32_t n = after + 1u; n <= count; ++n)
    if (article.LineText(static_cast<std::uint16_t>(n)).find(text) != std::string_view::npos)
      return static_cast<std::uint16_t>(n);
  return 0;
}

// Waits for a key, which is left for the viewer's next pass, or a button. A button still
// held from the click that ran the search does not count until it has been let go.
void WaitAfterMiss(ViewerState& state) {
  bool heldFromCommand = platform::MouseButtonDown();
  platform::ResizeWatch watch;
  watch.WaitUntil(
      [&heldFromCommand] {
        if (platform::KeyWaiting()) return true;
        const bool held = platform::MouseButtonDown();
        if (held && !heldFromCommand) return true;
        if (!held) heldFromCommand = false;
        return false;
      },
      [&state] { LayOutAgain(state); });
}

void ReportMiss(ViewerState& state) {
  state.Run->Message.Set("<" + state.SearchText + "> ^not ^found!  Press ^ENTER to continue.");
  state.Run->Message.ToBottom();
  state.Run->Message.Paint();
  platform::SoundBell();
  WaitAfterMiss(state);
  platform::Pause(NotFoundPauseMs);
}

}  // namespace

bool AskSearchText(session::MessageLine& message, platform::Text& text,
                   const std::function<void()>& onResize) {
  message.Set("");
  message.ToBottom();
  message.Paint();
  platform::EditResult answer = platform::EditLine({
      .prompt = Prompt,
      .row = PromptRow,
      .col = PromptCol,
      .maxLength = SearchTextLength,
      .promptAttr = PromptAttr,
      .fieldAttr = FieldAttr,
      .ctrlAttr = ControlAttr,
      .fillChar = SearchFillChar,
      .text = text,
      .onResize = onResize,
  });
  text = std::move(answer.text);
  return !answer.escaped;
}

void SearchArticle(ViewerState& state) {
  if (!state.SearchAgain && !AskForText(state)) return;
  const std::uint16_t after = state.SearchAgain ? state.HitLine : 0;
  const std::uint16_t hit = FindLine(state.Article, state.SearchText, after, state.LineCount);
  if (hit == 0) {
    ReportMiss(state);
    return;
  }
  state.HitLine = hit;
  state.TopLine = CurrentPageRules().ForHit(hit, state.LineCount);
}

}  // namespace kova::viewer
