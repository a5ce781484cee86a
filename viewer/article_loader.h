// Reading the chosen article into the line store.
#pragma once

#include "viewer/viewer_state.h"

namespace kova::viewer {

inline constexpr std::string_view LoadingText = "^Loading ...... please wait.";

// Reads the file of ArticleTable[ChosenArticle] into the line store, at least one line and
// at most MaxLines, repainting the free-memory figure after every line. A file that cannot be
// opened ends the process with its message and exit code 5.
void LoadArticle(ViewerState& state);

}  // namespace kova::viewer
