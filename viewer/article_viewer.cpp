#include "viewer/article_viewer.h"

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/strings.h"
#include "platform/video.h"
#include "viewer/article_loader.h"
#include "viewer/page_display.h"
#include "viewer/print.h"
#include "viewer/scroll_rules.h"
#include "viewer/search.h"

namespace kova::viewer {

namespace {

using ScrollRule = LineNumber (PageRules::*)(LineNumber top, LineNumber count) const;

// The rules of the page as tall as the screen is now: after a change of height that the
// page has not been laid out for yet, TopLine is first held to the new bounds, so that no
// command moves the page the wrong way.
void Apply(ViewerState& state, ScrollRule rule) {
  const PageRules rules = CurrentPageRules();
  state.TopLine = (rules.*rule)(rules.Hold(state.TopLine, state.LineCount), state.LineCount);
}

// The page and the message line again, on the screen as tall as it is now. What the load
// left out stays said until the first command.
void LayOutAgain(ViewerState& state) {
  HoldToPage(state);
  PaintPage(state);
  if (!state.CutNotice.empty() && state.Run->Message.Text == state.CutNotice) {
    state.Run->Message.ToBottom();
    state.Run->Message.Paint();
  } else {
    ShowPosition(state);
  }
}

void SearchAgainFromHit(ViewerState& state) {
  state.SearchAgain = true;
  SearchArticle(state);
  state.SearchAgain = false;
}

// Each step moves a line and repaints; the button may be released during the pause. A
// key ends the scroll too, and is served next: the release may never come.
void ScrollWhileHeld(ViewerState& state, ScrollRule rule) {
  do {
    Apply(state, rule);
    PaintPage(state);
    ShowPosition(state);
    platform::Pause(10);
  } while (platform::HeldRepeatGoesOn());
}

// A left press is served before a key that came in the same turn; the key stays
// waiting for the next pass. `page` holds the screen's height the page was laid out for.
void WaitForCommand(ViewerState& state, platform::ResizeWatch& page) {
  page.WaitUntil(
      [&state] {
        if (platform::TakeMousePress(1, state.MousePresses, state.MouseCol, state.MouseRow))
          state.MouseHit = true;
        return state.MouseHit || platform::KeyWaiting();
      },
      [&state] { LayOutAgain(state); });
}

// The lines a notch of the mouse wheel moves, as terminals and pagers move them.
constexpr int WheelLines = 3;

ScrollRule ScrollRuleFor(std::uint8_t scan) {
  namespace scan_code = platform::scan;
  switch (scan) {
    case scan_code::Up: return &PageRules::LineUp;
    case scan_code::Down: return &PageRules::LineDown;
    case scan_code::PageUp: return &PageRules::PageUp;
    case scan_code::PageDown: return &PageRules::PageDown;
    case scan_code::Home: return &PageRules::Top;
    case scan_code::End: return &PageRules::Bottom;
    default: return nullptr;
  }
}

// The keys readers bring from the pagers, where they mean what they mean there: none is a
// key KOVA gives a meaning of its own, and case matters (g is the top, G the end).
ScrollRule PagerRuleFor(std::uint8_t key) {
  switch (key) {
    case ' ':
    case 'f': return &PageRules::PageDown;
    case 'b': return &PageRules::PageUp;
    case 'j': return &PageRules::LineDown;
    case 'k': return &PageRules::LineUp;
    case 'g':
    case '<': return &PageRules::Top;
    case 'G':
    case '>': return &PageRules::Bottom;
    default: return nullptr;
  }
}

void ExtendedKeyCommand(ViewerState& state) {
  state.LastKey = platform::ReadKeyChar();
  if (state.LastKey == platform::scan::WheelUp || state.LastKey == platform::scan::WheelDown) {
    const ScrollRule line =
        state.LastKey == platform::scan::WheelUp ? &PageRules::LineUp : &PageRules::LineDown;
    for (int n = 0; n < WheelLines; ++n) Apply(state, line);
  } else if (ScrollRule rule = ScrollRuleFor(state.LastKey)) {
    Apply(state, rule);
  }
}

void KeyCommand(ViewerState& state) {
  const std::uint8_t key = platform::ReadKeyChar();
  state.LastKey = platform::UpperCase(key);
  if (ScrollRule rule = PagerRuleFor(key)) {
    Apply(state, rule);
    return;
  }
  switch (key) {
    case 'q':
    case 'Q':
      // Leaves as Escape does: the loop ends on it.
      state.LastKey = platform::KeyEscape;
      return;
    case '/': SearchArticle(state); return;
    case 'n': SearchAgainFromHit(state); return;
    default: break;
  }
  switch (state.LastKey) {
    case 'S': SearchArticle(state); break;
    case 'A': SearchAgainFromHit(state); break;
    case 'P': PrintArticle(state); break;
    case 0: ExtendedKeyCommand(state); break;
    default: break;
  }
}

}  // namespace

void MouseCommand(ViewerState& state) {
  const int col = state.MouseCol;
  const int row = state.MouseRow;
  if (row == 1) {
    ScrollWhileHeld(state, &PageRules::LineUp);
  } else if (row == PageRows()) {
    ScrollWhileHeld(state, &PageRules::LineDown);
  } else if (row == platform::ScreenRows()) {
    if (PageUpZone.Holds(col))
      Apply(state, &PageRules::PageUp);
    else if (PageDownZone.Holds(col))
      Apply(state, &PageRules::PageDown);
    else if (SearchZone.Holds(col))
      SearchArticle(state);
    else if (AgainZone.Holds(col))
      SearchAgainFromHit(state);
    else if (PrintZone.Holds(col))
      PrintArticle(state);
  }
}

ViewResult ViewArticle(session::Session& run, const ViewRequest& request) {
  ViewerState state;
  state.Run = &run;
  state.Files = &request.files;
  state.FileName = request.fileName;
  state.Title = request.title;
  state.IssueName = request.issueName;
  ViewResult result;
  if (request.missingEnds) {
    LoadArticle(state);
  } else if (!TryLoadArticle(state, result.why)) {
    return result;
  }
  result.opened = true;
  const PageRules rules = CurrentPageRules();
  if (request.hitLine >= 1 && request.hitLine <= state.LineCount) {
    state.HitLine = request.hitLine;
    state.TopLine = rules.ForHit(request.hitLine, state.LineCount);
  } else {
    state.TopLine = rules.Hold(request.topLine, state.LineCount);
  }
  platform::ResizeWatch page;
  PaintPage(state);
  state.CommandBar = CommandBarText;
  bool noticeDue = !state.CutNotice.empty();
  do {
    ShowPosition(state);
    // What the load left out is said until the first command; then the bar as always.
    if (noticeDue) {
      state.Run->Message.Set(state.CutNotice);
      state.Run->Message.Paint();
      noticeDue = false;
    }
    WaitForCommand(state, page);
    if (state.MouseHit) {
      MouseCommand(state);
      state.MouseHit = false;
    } else {
      KeyCommand(state);
    }
    PaintPage(state);
  } while (state.LastKey != platform::KeyEscape);
  state.Article.ReleaseLines(state.LineCount);
  result.topLine = state.TopLine;
  return result;
}

}  // namespace kova::viewer
