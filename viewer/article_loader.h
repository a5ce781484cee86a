// Reading the chosen article into the line store.
#pragma once

#include <string>

#include "viewer/viewer_state.h"

namespace kova::viewer {

inline constexpr std::string_view LoadingText = "^Loading ...... please wait.";

// What the message line says after a load that left something out.
inline constexpr char LinesCutText[] = "^Only the first 10000 lines are shown.";
inline constexpr char LongLinesCutText[] = "^Lines longer than 255 characters are cut.";
inline constexpr char LinesAndLongLinesCutText[] =
    "^Only the first 10000 lines are shown; long lines are cut at 255.";

// Reads the file FileName of the Files into the line store, at least one line and
// at most MaxLines, repainting the free-memory figure after every line. A file that cannot be
// opened ends the process with its message and exit code 5.
void LoadArticle(ViewerState& state);
// The same, but a file that cannot be opened gives false and why, in the checker's words,
// instead of ending the process.
bool TryLoadArticle(ViewerState& state, std::string& why);

}  // namespace kova::viewer
