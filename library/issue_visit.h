// One issue of a library, read as a single issue is: its title image and welcome text under
// its menu, the viewer on each article chosen, until the reader leaves the menu.
#pragma once

#include <string>

#include "library/library_issue.h"
#include "library/reading_state.h"
#include "session/session.h"

namespace kova::library {

// The key of an issue's reading state: its absolute path and its index's digest.
IssueKey KeyOf(const LibraryIssue& issue);

// Reads `issue` until Escape in its menu. What would end a single issue (an index that
// cannot be read, a title image short of 4000 bytes, an article that cannot be opened) is
// said on the run's message line instead, and only the index's and the image's end the
// visit: false, with why in the checker's words. With `state`, the menu opens on the article
// opened last and that article where it was left, and what is opened and left is noted.
bool VisitIssue(session::Session& run, const LibraryIssue& issue, ReadingState* state,
                std::string& why);

}  // namespace kova::library
