// Full-screen copies of the text screen.
#pragma once

#include "shell/globals.h"

namespace kova::shell {

// When `image` is none: takes a 4000-byte block and copies the screen into it. The first
// copy is the user's own screen, so taking it switches to the program's text screen.
void SaveScreen(ScreenImage& image);
// When `image` holds a copy: puts it on the screen and gives the block back. Putting the
// user's copy back returns to the user's screen.
void RestoreScreen(ScreenImage& image);
// Copies TitleImage, when there is one, onto the screen.
void ShowTitleImage();

// Forgets which copy is the user's screen, as the process starts.
void ResetScreenImages();

}  // namespace kova::shell
