#include "shell/globals.h"

namespace kova::shell {

std::uint16_t ChosenArticle = 0;
bool QuitRequested = false;
platform::Text WelcomeText = "Welcome to the KOVA Newsletter";
ScreenImage TitleImage = nullptr;
ScreenImage SavedScreen = nullptr;

}  // namespace kova::shell
