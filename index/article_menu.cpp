#include "index/article_menu.h"

#include <string>

#include "index/index_file.h"
#include "shell/globals.h"

namespace kova::index {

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

  // The place is handed over as bytes, as the list takes it.
  auto byte = [](int v) { return static_cast<std::uint8_t>(v); };
  std::uint16_t choice = 1;
  bool opened = platform::PickList(ArticleItemText, ArticleCount, byte(MenuLeft), byte(MenuTop),
                                   byte(MenuLeft + 60), byte(MenuTop + 10), true, MenuColours,
                                   MenuHeader, choice);
  // A list that could not open would only come back at once, for ever: count it as
  // leaving, so the program ends normally.
  if (!opened || platform::PickExitCommand == platform::pick::Leave ||
      platform::PickExitCommand == platform::pick::NoCommand) {
    shell::QuitRequested = true;
  } else {
    shell::ChosenArticle = choice;
  }
}

}  // namespace kova::index
