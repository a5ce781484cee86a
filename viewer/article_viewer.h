// The article viewer: load, page, and the command loop of keys and the mouse bar.
#pragma once

#include <string_view>

#include "platform/issue_source.h"
#include "session/session.h"
#include "viewer/viewer_state.h"

namespace kova::viewer {

// Views the article `fileName` of the issue `files` until Escape, then gives back every line
// of it; the message line is the run's.
void ViewArticle(session::Session& run, const platform::IssueSource& files,
                 std::string_view fileName);

// Acts on a left press at (MouseRow, MouseCol): row 1 and row R, the page's last, scroll
// while a button is held, the words of the bottom row run their commands.
void MouseCommand(ViewerState& state);

}  // namespace kova::viewer
