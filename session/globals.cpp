/*
 * Holds the shared image pointers; a reset clears the title pointer once its block has gone back
 * to the heap.
 */
#include "session/globals.h"

#include "platform/heap.h"
#include "session/screen_images.h"

namespace kova::session {

ScreenImage TitleImage = nullptr;
ScreenImage SavedScreen = nullptr;

void ResetSession() {
  platform::HeapGive(TitleImage, platform::ScreenBlockBytes);
  TitleImage = nullptr;
  ReleaseScreen(SavedScreen);
  ResetScreenImages();
}

}  // namespace kova::session
