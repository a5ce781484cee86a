#include "session/screen_images.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/heap.h"
#include "platform/platform.h"
#include "platform/process_end.h"
#include "platform/video.h"

namespace kova::session {

namespace {
// The copy of the user's own screen: taking it switches to the program's text screen,
// putting it back returns to the user's screen, which the terminal kept for us.
ScreenImage userScreenCopy = nullptr;

// The copies held and how many rows each has: the screen's height may change between
// taking a copy and putting it back.
struct HeldCopy {
  ScreenImage image;
  int rows;
};
std::vector<HeldCopy> held;

std::size_t BlockBytes(int rows) { return static_cast<std::size_t>(rows) * platform::RowBytes; }

// Takes the copy out of the list; its rows, or 0 when it is none SaveScreen took.
int Forget(ScreenImage image) {
  const auto it =
      std::find_if(held.begin(), held.end(), [&](const HeldCopy& c) { return c.image == image; });
  if (it == held.end()) return 0;
  const int rows = it->rows;
  held.erase(it);
  return rows;
}
}  // namespace

void SaveScreen(ScreenImage& image) {
  if (image != nullptr) return;
  const int screenRows = platform::ScreenRows();
  const int rows = std::max(screenRows, platform::TextRows);
  image = static_cast<ScreenImage>(platform::HeapTake(BlockBytes(rows)));
  held.push_back({image, rows});
  platform::CopyScreenTo(image);
  for (std::size_t i = BlockBytes(screenRows); i < BlockBytes(rows); i += 2) {
    image[i] = ' ';
    image[i + 1] = 0x07;
  }
  if (userScreenCopy == nullptr && !platform::TextScreenUp()) {
    userScreenCopy = image;
    platform::EnterTextScreen();
  }
}

void RestoreScreen(ScreenImage& image) {
  if (image == nullptr) return;
  const int rows = Forget(image);
  platform::CopyRowsToScreen(image, rows);
  if (image == userScreenCopy) {
    userScreenCopy = nullptr;
    platform::LeaveTextScreen();
  }
  platform::HeapGive(image, BlockBytes(rows));
  image = nullptr;
}

void ReleaseScreen(ScreenImage& image) {
  if (image == nullptr) return;
  platform::HeapGive(image, BlockBytes(Forget(image)));
  if (image == userScreenCopy) userScreenCopy = nullptr;
  image = nullptr;
}

void ResetScreenImages() {
  userScreenCopy = nullptr;
  held.clear();
}

void LoadTitleImage(const platform::IssueSource& issue, std::string_view name, ScreenImage& image) {
  const int fd = issue.Open(name);
  if (fd < 0) platform::RunTimeError(errno, "LoadIndex (opening the title image)");
  image = static_cast<ScreenImage>(platform::HeapTake(platform::ScreenBlockBytes));
  const long got = platform::ReadFull(fd, image, platform::ScreenImageBytes);
  if (got < 0) platform::RunTimeError(errno, "LoadIndex (reading the title image)");
  if (got < static_cast<long>(platform::ScreenImageBytes)) {
    platform::RunTimeError(100, "LoadIndex (title image shorter than 4000 bytes)");
  }
  if (::close(fd) != 0) platform::RunTimeError(errno, "LoadIndex (closing the title image)");
}

void ShowTitleImage(const std::uint8_t* image) {
  if (image == nullptr) return;
  platform::CopyRowsToScreen(image, platform::TextRows);
}

}  // namespace kova::session
