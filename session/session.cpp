/*
 * Frees the images without showing the saved screen; restore it beforehand.
 */
#include "session/session.h"

#include "platform/heap.h"

namespace kova::session {

Session::~Session() {
  platform::HeapGive(TitleImage, platform::ScreenBlockBytes);
  ReleaseScreen(SavedScreen);
}

}  // namespace kova::session
