// The screen KOVA shows for an issue as its menu opens, for the issue's page: the title
// image, the welcome text on the message line and the menu's window over them, 80 x 25
// cells, drawn by the program's own code (the session's images and message line, the
// article menu and its pick list) on a device that keeps what it was shown when the menu
// first waited for a key.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "index/index_file.h"
#include "platform/video.h"

namespace kova::authoring {

struct TitleScreen {
  std::array<std::uint8_t, platform::ScreenImageBytes> cells{};
};

// Draws `issue`'s screen into `screen`, with the title image `image` (its 4000 bytes, or
// empty for none). The drawing runs in a child process: the platform is the process's one
// screen, keyboard and heap, and its start takes the signals as a full-screen run does,
// none of which an export must keep. False, with why, when the child could not draw it.
bool DrawTitleScreen(const index::Issue& issue, std::string_view image, TitleScreen& screen,
                     std::string& why);

// Where that screen shows the menu's items: item `item` on row `row`, columns `first` to
// `last` (from 1), the items shown as the menu opens.
struct MenuItemPlace {
  std::uint16_t item;
  int row, first, last;
};
std::vector<MenuItemPlace> MenuItemPlaces(const index::Issue& issue);

}  // namespace kova::authoring
