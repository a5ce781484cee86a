// Sending the open article to the printer.
#pragma once

#include "viewer/viewer_state.h"

namespace kova::viewer {

// Writes every stored line, codes included, each followed by CR LF, to the printer.
void PrintArticle(ViewerState& state);

}  // namespace kova::viewer
