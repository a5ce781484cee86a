#include "authoring/html_title_screen.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "authoring/issue_bytes.h"
#include "index/article_menu.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/presenter.h"
#include "platform/process_end.h"
#include "session/screen_images.h"
#include "session/session.h"

namespace kova::authoring {

namespace {

constexpr int ChildFailed = 1;

// An 80 x 25 terminal with a mouse, as the screens the menu is recorded on have: it keeps
// the last frame it was shown, takes that as the screen at the first wait for input, and
// answers every wait with Escape, which closes the menu.
class MenuCapture final : public platform::Presenter {
 public:
  StartInfo Start() override { return {.mousePresent = true}; }
  void Flush(const platform::Frame& frame) override { Keep(frame); }
  void EnterTextScreen(const platform::Frame& frame) override { Keep(frame); }
  void LeaveTextScreen() override {}
  bool WaitInput(int, platform::InputEvent& event) override {
    if (!captured) screen.cells = shown_;
    captured = true;
    event = {.kind = platform::InputEvent::Kind::Key, .ch = platform::KeyEscape};
    return true;
  }
  void StartMouseReports() override {}
  void Shutdown() override {}
  void EmergencyRestore() noexcept override {}

  bool captured = false;
  TitleScreen screen;

 private:
  void Keep(const platform::Frame& frame) {
    std::copy_n(frame.cells.begin(), std::min(frame.cells.size(), shown_.size()), shown_.begin());
  }

  std::array<std::uint8_t, platform::ScreenImageBytes> shown_{};
};

// Whatever ends the child's process ends it at once: nothing of the export's own (its
// buffered output, its exit handlers) may run twice.
[[noreturn]] void LeaveChild(int) { ::_exit(ChildFailed); }

// The child's work, as the program's start-up and main loop do it up to the menu's wait:
// the user's screen kept and the title image loaded (so the heap's free figure is the one
// the program shows), the image shown, the welcome text painted, the menu opened.
[[noreturn]] void DrawInChild(const index::Issue& issue, std::string_view image, int toParent) {
  platform::SetProcessEndHook(LeaveChild);
  MenuCapture device;
  platform::StartPlatform(device);
  session::Session run;
  session::SaveScreen(run.SavedScreen);
  if (image.size() == platform::ScreenImageBytes) {
    run.TitleImage =
        static_cast<session::ScreenImage>(platform::HeapTake(platform::ScreenBlockBytes));
    std::memcpy(run.TitleImage, image.data(), image.size());
  }
  session::ShowTitleImage(run.TitleImage);
  run.Message.Set(issue.WelcomeText);
  run.Message.ToBottom();
  run.Message.Paint();
  index::ShowArticleMenu(run, issue);
  // A menu without items never waits: the screen is what is behind it.
  if (!device.captured) platform::CopyScreenTo(device.screen.cells.data());
  const auto* cells = reinterpret_cast<const char*>(device.screen.cells.data());
  ::_exit(WriteAll(toParent, {cells, device.screen.cells.size()}) ? 0 : ChildFailed);
}

}  // namespace

bool DrawTitleScreen(const index::Issue& issue, std::string_view image, TitleScreen& screen,
                     std::string& why) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    why = std::string("cannot draw the title screen: ") + std::strerror(errno);
    return false;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    DrawInChild(issue, image, pipeFds[1]);
  }
  const int forkError = errno;
  ::close(pipeFds[1]);
  std::string cells;
  const bool read = child > 0 && ReadUpTo(pipeFds[0], screen.cells.size(), cells);
  ::close(pipeFds[0]);
  int status = 0;
  if (child > 0) {
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (child < 0) {
    why = std::string("cannot draw the title screen: ") + std::strerror(forkError);
    return false;
  }
  if (!read || cells.size() != screen.cells.size() || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    why = "the title screen could not be drawn";
    return false;
  }
  std::memcpy(screen.cells.data(), cells.data(), cells.size());
  return true;
}

std::vector<MenuItemPlace> MenuItemPlaces(const index::Issue& issue) {
  // The window as the menu places it for its items; a framed window's items stand on the
  // rows between its borders, in the columns between them, from its first item down.
  const int shown = std::min<int>(issue.ArticleCount, index::MenuItemRows);
  const index::WindowPlace place =
      index::PlaceWindow(issue.MenuLeft, issue.MenuTop, index::MenuWidth,
                         index::MenuWindowHeight(issue.ArticleCount), platform::TextRows);
  std::vector<MenuItemPlace> places;
  for (int n = 1; n <= shown && place.top + n < place.bottom; ++n)
    places.push_back(
        {static_cast<std::uint16_t>(n), place.top + n, place.left + 1, place.right - 1});
  return places;
}

}  // namespace kova::authoring
