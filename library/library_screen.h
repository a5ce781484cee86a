// The library screen: every issue of a library in one list, opened, searched and left.
#pragma once

#include <string>
#include <vector>

#include "library/library_issue.h"
#include "library/reading_state.h"
#include "platform/text.h"
#include "session/session.h"

namespace kova::library {

// The columns of an issue's row: its menu header, a mark ("!" cannot be read, a check mark
// read through), its article count and where it comes from, shortened from the left.
inline constexpr std::size_t HeaderColumns = 34, CountColumns = 11;
inline constexpr std::uint8_t ReadMark = 0xFB, BrokenMark = '!';

// `where` in `width` columns: whole when it fits, else "..." and as much of its end as fits.
std::string ShortenFromLeft(std::string_view where, std::size_t width);

// The row of `issue` in a list `width` columns wide.
platform::Text LibraryItemText(const LibraryIssue& issue, bool read, std::size_t width);

// What the state's places and saves need of a run of the library.
struct LibraryRun {
  const std::vector<LibraryIssue>& issues;
  // Null when the reading state is off.
  ReadingState* state = nullptr;
  const StatePlace* place = nullptr;
  // Said on the message line as the library first shows (the state's note, say).
  std::string firstNote;
};

// Shows the library until the reader leaves it with Escape. Enter opens the highlighted
// issue as a single issue opens, Escape in its menu comes back to it; an issue that cannot
// be read says why on the message line instead. S and / search every article of every
// issue. The state, when there is one, is saved as each issue is left.
void ShowLibrary(session::Session& run, const LibraryRun& library);

}  // namespace kova::library
