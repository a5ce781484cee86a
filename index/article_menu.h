// The menu of the articles.
#pragma once

#include <cstdint>

#include "platform/pick_list.h"
#include "platform/text.h"

namespace kova::index {

// Interior and items, frame and scroll marks, header and typed text, bar, and the two
// colours of marked items, which the menu never uses.
inline constexpr platform::PickColours MenuColours = {0x07, 0x0F, 0x0F, 0x1F, 0x07, 0x0F};

// "n. " and the title of article n.
platform::Text ArticleItemText(std::uint16_t n);

// Lets the user pick an article: sets shell::ChosenArticle, or shell::QuitRequested
// when the user leaves.
void ShowArticleMenu();

}  // namespace kova::index
