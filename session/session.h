// What a run carries from the menu to the viewer and back, handed down to both.
#pragma once

#include <cstdint>

#include "session/message_line.h"
#include "session/screen_images.h"

namespace kova::session {

// A fresh Session is the run as the process starts it.
struct Session {
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // Gives back the blocks of the images it holds.
  ~Session();

  // The article the menu chose, 1 to ArticleCount; 0 before the first choice.
  std::uint16_t ChosenArticle = 0;
  // Set when the user leaves the menu: the run ends.
  bool QuitRequested = false;
  // The one row through which the program speaks to the user.
  MessageLine Message;
  // The title image, when it has one.
  ScreenImage TitleImage = nullptr;
  // The user's screen, taken at start-up and put back at the end.
  ScreenCopy SavedScreen;
};

}  // namespace kova::session
