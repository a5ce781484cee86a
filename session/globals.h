// The state the run shares: the article chosen, the quit request, the welcome text, the
// screen images.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace kova::session {

// A screen image on the heap, or null for none: the 4000-byte title image, or a copy of
// the screen SaveScreen took.
using ScreenImage = std::uint8_t*;

extern ScreenImage TitleImage;
extern ScreenImage SavedScreen;

// Puts the session back as the process starts it: these globals (the images' blocks given
// back) and the screen images' state.
void ResetSession();

}  // namespace kova::session
