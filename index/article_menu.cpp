#include "index/article_menu.h"

#include "platform/keyboard.h"
#include "shell/globals.h"

namespace kova::index {

// Until the pick list is built, the menu step only waits for Escape to leave.
void ShowArticleMenu() {
  while (platform::ReadKeyChar() != platform::KeyEscape) {
  }
  shell::QuitRequested = true;
}

}  // namespace kova::index
