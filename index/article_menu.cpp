#include "index/article_menu.h"

#include <algorithm>
#include <string>

#include "index/index_file.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "session/screen_images.h"
#include "session/session.h"

namespace kova::index {

namespace {
// The last row a window may take. On the 25-row screen it may stand over the message line,
// as an index could always place it there; on any other height it stays above it.
int LastWindowRow(int rows) { return rows == platform::TextRows ? rows : rows - 1; }

// The start of a span of `size` cells moved into 1..last; a span larger than that starts at 1.
int PlaceSpan(int start, int size, int last) {
  return std::clamp(start, 1, std::max(1, last - size + 1));
}

// The screen behind the menu on a screen of a new height: the title image, and the message
// line on the bottom row. Without an image the rows keep what they showed, but for the row
// the message line left.
void LayOutAgain(session::Session& run) {
  session::MessageLine& message = run.Message;
  if (run.TitleImage != nullptr) {
    session::ShowTitleImage(run.TitleImage);
  } else if (message.Row < platform::ScreenRows()) {
    platform::FillAt(platform::ScreenColumns, ' ', message.Row, 1, 0x07);
  }
  message.ToBottom();
  message.Paint();
}
}  // namespace

WindowPlace PlaceWindow(int left, int top, int width, int height) {
  return PlaceWindow(left, top, width, height, platform::ScreenRows());
}

WindowPlace PlaceWindow(int left, int top, int width, int height, int screenRows) {
  const int placedLeft = PlaceSpan(left, width, platform::ScreenColumns);
  const int lastRow = LastWindowRow(screenRows);
  const int placedTop = PlaceSpan(top, height, lastRow);
  return {placedLeft, placedTop, std::min(placedLeft + width - 1, platform::ScreenColumns),
          std::min(placedTop + height - 1, lastRow)};
}

platform::Text ArticleItemText(const Issue& issue, std::uint16_t n) {
  return std::to_string(n) + ". " + issue.ArticleTable[n].Title;
}

std::size_t ItemTitleRoom(std::uint16_t n) { return MenuInterior - std::to_string(n).size() - 2; }

platform::Text ShownTitle(const Issue& issue, std::uint16_t n) {
  return issue.ArticleTable[n].Title.substr(0, ItemTitleRoom(n));
}

void ShowArticleMenu(session::Session& run, const Issue& issue, std::uint16_t first) {
  // Only what is done while the menu is up counts: a click left over from the viewer (its
  // right button does nothing there) must not leave the menu as it opens.
  platform::ForgetMouseButtons();

  // The list shrinks its window to the items, so the window is placed at the height it will
  // be drawn: a short menu may stand lower than a full one. Placed, every number fits the
  // bytes the list takes.
  const int height = MenuWindowHeight(issue.ArticleCount);
  auto byte = [](int v) { return static_cast<std::uint8_t>(v); };
  platform::PickRequest request{
      .itemText = [&issue](std::uint16_t n) { return ArticleItemText(issue, n); },
      .count = issue.ArticleCount,
      .framed = true,
      .colours = MenuColours,
      .header = issue.MenuHeader,
      .choice = first,
      .typeAhead = true,
      .mouse = true};
  platform::PickResult result;
  for (;;) {
    const WindowPlace place = PlaceWindow(issue.MenuLeft, issue.MenuTop, MenuWidth, height);
    request.left = byte(place.left);
    request.top = byte(place.top);
    request.right = byte(place.right);
    request.bottom = byte(place.bottom);
    result = platform::PickList(request);
    if (result.exit != platform::PickExit::Resized) break;
    // The same article highlighted in the window placed anew.
    request.choice = result.choice;
    LayOutAgain(run);
  }
  // With no articles the list cannot open, and would only come back at once, for ever: it
  // counts as leaving, so the program ends normally.
  if (result.exit == platform::PickExit::Leave) {
    run.QuitRequested = true;
  } else {
    run.ChosenArticle = result.choice;
  }
}

}  // namespace kova::index
