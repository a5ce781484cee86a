#include "session/globals.h"

#include "platform/heap.h"
#include "session/screen_images.h"

namespace kova::session {

namespace {
constexpr char StartWelcomeText[] = "Welcome to the KOVA Newsletter";
}

platform::Text WelcomeText = StartWelcomeText;
ScreenImage TitleImage = nullptr;
ScreenImage SavedScreen = nullptr;

void ResetSession() {
  WelcomeText = StartWelcomeText;
  platform::HeapGive(TitleImage, platform::ScreenBlockBytes);
  TitleImage = nullptr;
  ReleaseScreen(SavedScreen);
  ResetScreenImages();
}

}  // namespace kova::session
