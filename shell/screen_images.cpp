#include "shell/screen_images.h"

#include "platform/heap.h"
#include "platform/platform.h"
#include "platform/video.h"

namespace kova::shell {

namespace {
// The copy of the user's own screen: taking it switches to the program's text screen,
// putting it back returns to the user's screen, which the terminal kept for us.
ScreenImage userScreenCopy = nullptr;
}  // namespace

void SaveScreen(ScreenImage& image) {
  if (image != nullptr) return;
  image = static_cast<ScreenImage>(platform::HeapTake(platform::ScreenBlockBytes));
  platform::CopyScreenTo(image);
  if (userScreenCopy == nullptr && !platform::TextScreenUp()) {
    userScreenCopy = image;
    platform::EnterTextScreen();
  }
}

void RestoreScreen(ScreenImage& image) {
  if (image == nullptr) return;
  platform::CopyToScreen(image);
  if (image == userScreenCopy) {
    userScreenCopy = nullptr;
    platform::LeaveTextScreen();
  }
  platform::HeapGive(image, platform::ScreenBlockBytes);
  image = nullptr;
}

void ResetScreenImages() { userScreenCopy = nullptr; }

void ShowTitleImage() {
  if (TitleImage == nullptr) return;
  platform::CopyToScreen(TitleImage);
}

}  // namespace kova::shell
