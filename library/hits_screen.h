// The search of a whole library from its screen: the text asked for, the hits listed as they
// are found, each opened on its line.
#pragma once

#include "library/library_screen.h"
#include "session/session.h"

namespace kova::library {

// The hits listed at most; past them the search stops and says so.
inline constexpr std::size_t MaxListedHits = 10000;

// Asks for a text and searches every article of every issue of the library for it, ignoring
// case. The hits fill a list as they are found, the message line shows how far the search
// is, and Escape stops it, the hits kept; Enter opens the article on the hit, highlighted,
// and Escape there comes back to the hits, Escape in the hits back to the library.
void SearchLibrary(session::Session& run, const LibraryRun& library);

}  // namespace kova::library
