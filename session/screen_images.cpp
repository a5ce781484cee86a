/*
 * Copies the text screen to heap blocks and back, and fills such a block from a title image file.
 * A save records the block's row count and which screen was up; restoring and releasing rely on
 * both, so the record must stay unchanged in between. The two loaders differ in failure: one ends
 * the process, the other gives its block back and reports why.
 */
#include "session/screen_images.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/heap.h"
#include "platform/platform.h"
#include "platform/process_end.h"
#include "platform/video.h"

namespace kova::session {

namespace {
std::size_t BlockBytes(int rows) { return static_cast<std::size_t>(rows) * platform::RowBytes; }
}  // namespace

void SaveScreen(ScreenCopy& copy) {
  // A copy already held is kept, so a repeated save neither loses its block nor replaces the
  // earlier picture.
  if (copy.cells != nullptr) return;
  const int screenRows = platform::ScreenRows();
  copy.rows = std::max(screenRows, platform::TextRows);
  copy.cells = static_cast<ScreenImage>(platform::HeapTake(BlockBytes(copy.rows)));
  platform::CopyScreenTo(copy.cells);
  // Cells are character and attribute pairs. With 20 rows on screen, bytes 3200 to 3999 of the
  // 25-row block become blanks.
  for (std::size_t i = BlockBytes(screenRows); i < BlockBytes(copy.rows); i += 2) {
    copy.cells[i] = ' ';
    copy.cells[i + 1] = 0x07;
  }
  // Asked before the switch, which would change the answer.
  copy.users = !platform::TextScreenUp();
  if (copy.users) platform::EnterTextScreen();
}

void RestoreScreen(ScreenCopy& copy) {
  if (copy.cells == nullptr) return;
  platform::CopyRowsToScreen(copy.cells, copy.rows);
  if (copy.users) platform::LeaveTextScreen();
  ReleaseScreen(copy);
}

void ReleaseScreen(ScreenCopy& copy) {
  if (copy.cells == nullptr) return;
  // The size comes from the recorded rows, since the screen's height may have changed; clearing
  // the record first would lose it.
  platform::HeapGive(copy.cells, BlockBytes(copy.rows));
  copy = {};
}

void LoadTitleImage(const platform::IssueSource& issue, std::string_view name, ScreenImage& image) {
  const int fd = issue.Open(name);
  if (fd < 0) platform::RunTimeError(errno, "LoadIndex (opening the title image)");
  image = static_cast<ScreenImage>(platform::HeapTake(platform::ScreenBlockBytes));
  const long got = platform::ReadFull(fd, image, platform::ScreenImageBytes);
  if (got < 0) platform::RunTimeError(errno, "LoadIndex (reading the title image)");
  // A short read sets no error number, hence the fixed code.
  if (got < static_cast<long>(platform::ScreenImageBytes)) {
    platform::RunTimeError(100, "LoadIndex (title image shorter than 4000 bytes)");
  }
  if (::close(fd) != 0) platform::RunTimeError(errno, "LoadIndex (closing the title image)");
}

bool TryLoadTitleImage(const platform::IssueSource& issue, std::string_view name,
                       ScreenImage& image, std::string& why) {
  const int fd = issue.Open(name);
  if (fd < 0) {
    why = std::string("cannot be opened: ") + std::strerror(errno);
    return false;
  }
  image = static_cast<ScreenImage>(platform::HeapTake(platform::ScreenBlockBytes));
  const long got = platform::ReadFull(fd, image, platform::ScreenImageBytes);
  // Kept before the close, which may overwrite errno.
  const int readError = errno;
  ::close(fd);
  if (got == static_cast<long>(platform::ScreenImageBytes)) return true;
  why = got < 0 ? std::string("cannot be read: ") + std::strerror(readError)
                : "is " + std::to_string(got) + " bytes, not 4000";
  platform::HeapGive(image, platform::ScreenBlockBytes);
  image = nullptr;
  return false;
}

void ShowTitleImage(const std::uint8_t* image) {
  if (image == nullptr) return;
  platform::CopyRowsToScreen(image, platform::TextRows);
}

}  // namespace kova::session
