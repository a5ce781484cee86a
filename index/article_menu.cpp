#include "index/article_menu.h"

#include <algorithm>
#include <string>

#include "index/index_file.h"
#include "platform/video.h"
#include "shell/globals.h"

namespace kova::index {

namespace {
// The window asked of the list: 61 columns, and up to 9 items between the borders.
constexpr int MenuWidth = 61, MenuItemRows = 9;
// The window stays on the screen. It may stand over the message line, as an index could
// always place it there.
constexpr int LastWindowRow = platform::TextRows;

// The start of a span of `size` cells moved into 1..last; a span larger than that starts at 1.
int PlaceSpan(int start, int size, int last) {
  return std::clamp(start, 1, std::max(1, last - size + 1));
}
}  // namespace

WindowPlace PlaceWindow(int left, int top, int width, int height) {
  const int placedLeft = PlaceSpan(left, width, platform::ScreenColumns);
  const int placedTop = PlaceSpan(top, height, LastWindowRow);
  return {placedLeft, placedTop, std::min(placedLeft + width - 1, platform::ScreenColumns),
          std::min(placedTop + height - 1, LastWindowRow)};
}

platform::Text ArticleItemText(std::uint16_t n) {
  return std::to_string(n) + ". " + ArticleTable[n].Title;
}

void ShowArticleMenu() {
  platform::PickMoveHook = nullptr;
  platform::PickSearchMode = 1;
  platform::PickExitKey = 0;
  platform::PickExitCommand = platform::pick::Choose;
  platform::PickColumns = 1;
  platform::UseVerticalPickOrder();
  platform::PickMouseOn();

  // The list shrinks its window to the items, so the window is placed at the height it will
  // be drawn: a short menu may stand lower than a full one. Placed, every number fits the
  // bytes the list takes.
  const int height = std::min<int>(ArticleCount, MenuItemRows) + 2;
  const WindowPlace place = PlaceWindow(MenuLeft, MenuTop, MenuWidth, height);
  auto byte = [](int v) { return static_cast<std::uint8_t>(v); };
  std::uint16_t choice = 1;
  bool opened = platform::PickList(ArticleItemText, ArticleCount, byte(place.left), byte(place.top),
                                   byte(place.right), byte(place.bottom), true, MenuColours,
                                   MenuHeader, choice);
  // With no articles the list cannot open, and would only come back at once, for ever:
  // count it as leaving, so the program ends normally.
  if (!opened || platform::PickExitCommand == platform::pick::Leave ||
      platform::PickExitCommand == platform::pick::NoCommand) {
    shell::QuitRequested = true;
  } else {
    shell::ChosenArticle = choice;
  }
}

}  // namespace kova::index
