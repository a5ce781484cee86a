// The shell's state shared by the whole program.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace kova::shell {

// A screen image on the heap, or null for none: the 4000-byte title image, or a copy of
// the screen SaveScreen took.
using ScreenImage = std::uint8_t*;

extern std::uint16_t ChosenArticle;
extern bool QuitRequested;
extern platform::Text WelcomeText;
extern ScreenImage TitleImage;
extern ScreenImage SavedScreen;

// Puts the shell back as the process starts it: these globals (the images' blocks given
// back), the message line and the screen images' state.
void ResetShell();

}  // namespace kova::shell
