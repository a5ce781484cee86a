#include "session/globals.h"

#include "platform/heap.h"
#include "session/screen_images.h"

namespace kova::session {

namespace {
constexpr char StartWelcomeText[] = "Welcome to the KOVA Newsletter";
}

std::uint16_t ChosenArticle = 0;
bool QuitRequested = false;
platform::Text WelcomeText = StartWelcomeText;
ScreenImage TitleImage = nullptr;
ScreenImage SavedScreen = nullptr;

void ResetSession() {
  ChosenArticle = 0;
  QuitRequested = false;
  WelcomeText = StartWelcomeText;
  platform::HeapGive(TitleImage, platform::ScreenBlockBytes);
  TitleImage = nullptr;
  ReleaseScreen(SavedScreen);
  ResetScreenImages();
}

}  // namespace kova::session
