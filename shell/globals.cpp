/*
 * Holds the shell's shared state with its starting values, and one function that puts them back.
 */
#include "shell/globals.h"

#include "platform/heap.h"
#include "shell/message_line.h"
#include "shell/screen_images.h"

namespace kova::shell {

namespace {
constexpr char StartWelcomeText[] = "Welcome to the KOVA Newsletter";
}

std::uint16_t ChosenArticle = 0;
bool QuitRequested = false;
platform::Text WelcomeText = StartWelcomeText;
ScreenImage TitleImage = nullptr;
ScreenImage SavedScreen = nullptr;

void ResetShell() {
  ChosenArticle = 0;
  QuitRequested = false;
  WelcomeText = StartWelcomeText;
  platform::HeapGive(TitleImage, platform::ScreenBlockBytes);
  TitleImage = nullptr;
  ReleaseScreen(SavedScreen);
  ResetMessageLine();
  // Gives no memory back: it only forgets which copy was the user's screen, so the blocks are
  // released above first.
  ResetScreenImages();
}

}  // namespace kova::shell
