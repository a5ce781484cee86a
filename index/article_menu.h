// The menu of the issue's articles.
#pragma once

#include <algorithm>
#include <cstdint>

#include "index/index_file.h"
#include "platform/pick_list.h"
#include "platform/text.h"
#include "session/session.h"

namespace kova::index {

// Interior and items, frame and scroll marks, header and typed text, bar, and the two
// colours of marked items, which the menu never uses.
inline constexpr platform::PickColours MenuColours = {0x07, 0x0F, 0x0F, 0x1F, 0x07, 0x0F};

// The window the menu asks of the list: 61 columns, and up to 9 item rows between the
// borders.
inline constexpr int MenuWidth = 61, MenuItemRows = 9;
// The window's height for `articles` items: the list shrinks it to them.
constexpr int MenuWindowHeight(int articles) { return std::min(articles, MenuItemRows) + 2; }

// The cells a window takes: columns left to right, rows top to bottom, all from 1.
struct WindowPlace {
  int left, top, right, bottom;
};

// Where a window of width x height cells asked for at (left, top) is drawn: moved just so
// far that it lies wholly on the screen above the message line (on the 25-row screen rows 1
// to 25, as always), and cut only where it is larger than that area. Any int16 the index
// holds is a fair (left, top). Follows the screen's height as it is now.
WindowPlace PlaceWindow(int left, int top, int width, int height);
// The same on a screen of `screenRows` rows, whatever the screen's height is now.
WindowPlace PlaceWindow(int left, int top, int width, int height, int screenRows);

// The columns between the frame's sides, which each item and the header fill.
inline constexpr std::size_t MenuInterior = MenuWidth - 2;

// "n. " and the title of the issue's article n.
platform::Text ArticleItemText(const Issue& issue, std::uint16_t n);
// The columns the title of item n has after its "n. ".
std::size_t ItemTitleRoom(std::uint16_t n);
// The title of the issue's article n as its item shows it: cut to that room.
platform::Text ShownTitle(const Issue& issue, std::uint16_t n);

// Lets the user pick an article of `issue`, article `first` highlighted as the menu opens:
// sets the run's ChosenArticle, or its QuitRequested when the user leaves. A change of the
// screen's height lays the screen out again and places the window anew, the same article
// highlighted.
void ShowArticleMenu(session::Session& run, const Issue& issue, std::uint16_t first = 1);

}  // namespace kova::index
