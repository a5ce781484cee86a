// Finding a text in the open article.
#pragma once

#include "viewer/viewer_state.h"

namespace kova::viewer {

// With SearchAgain false, asks for a text on the bottom row and searches from line 1; with it
// true, goes on after HitLine with the same text. A hit sets HitLine and brings the line
// to the top of the page; a miss says so and waits for a key or a button.
void SearchArticle(ViewerState& state);

}  // namespace kova::viewer
