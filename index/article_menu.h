// The menu of the articles.
#pragma once

namespace kova::index {

// Lets the user pick an article: sets shell::ChosenArticle, or shell::QuitRequested
// when the user leaves.
void ShowArticleMenu();

}  // namespace kova::index
