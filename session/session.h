// What a run carries from the menu to the viewer and back, handed down to both.
#pragma once

#include <cstdint>

#include "session/message_line.h"

namespace kova::session {

// A fresh Session is the run as the process starts it.
struct Session {
  // The article the menu chose, 1 to ArticleCount; 0 before the first choice.
  std::uint16_t ChosenArticle = 0;
  // Set when the user leaves the menu: the run ends.
  bool QuitRequested = false;
  // The one row through which the program speaks to the user.
  MessageLine Message;
};

}  // namespace kova::session
