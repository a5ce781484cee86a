// Finding a text in the open article.
#pragma once

#include <functional>

#include "platform/text.h"
#include "session/message_line.h"
#include "viewer/viewer_state.h"

namespace kova::viewer {

// With SearchAgain false, asks for a text on the bottom row and searches from line 1; with it
// true, goes on after HitLine with the same text. A hit sets HitLine and brings the line
// to the top of the page; a miss says so and waits for a key or a button.
void SearchArticle(ViewerState& state);

// The search's prompt, "Text to search for: ", on the bottom row over `message`, `text` the
// field's first value; false when the user cancelled. `onResize` lays out again what stands
// behind it when the screen's height changes.
bool AskSearchText(session::MessageLine& message, platform::Text& text,
                   const std::function<void()>& onResize);

}  // namespace kova::viewer
