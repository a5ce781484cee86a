// The article viewer: load, page, and the command loop of keys and the mouse bar.
#pragma once

#include "viewer/viewer_state.h"

namespace kova::viewer {

// Views ArticleTable[ChosenArticle] until Escape, then gives back every line of it.
void ViewArticle();

// Acts on a left press at (MouseRow, MouseCol): rows 1 and 24 scroll while a button is
// held, the words of row 25 run their commands.
void MouseCommand(ViewerState& state);

}  // namespace kova::viewer
