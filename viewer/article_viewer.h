// The article viewer: load, page, and the command loop of keys and the mouse bar.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/issue_source.h"
#include "session/session.h"
#include "viewer/viewer_state.h"

namespace kova::viewer {

// What a viewing shows.
struct ViewRequest {
  // The article's file, `fileName` of the issue `files`.
  const platform::IssueSource& files;
  std::string_view fileName;
  // What a print of it tells a printer command: its title as the menu shows it (the
  // issue's bytes), and the issue's path or archive as the user named it.
  std::string_view title = {};
  std::string_view issueName = {};
  // Where the page starts, held to the article's bounds: the line above row 1.
  std::int32_t topLine = 0;
  // A hit to show as the search shows one, its line highlighted and brought to the top;
  // 0 for none. It places the page in place of `topLine`.
  std::uint16_t hitLine = 0;
  // True for a single issue: a file that cannot be opened ends the process with its
  // message and exit code 5. False in a library: the viewing gives back why instead.
  bool missingEnds = true;
};

struct ViewResult {
  // False when the file could not be opened; `why` then says so in the checker's words.
  bool opened = false;
  std::string why;
  // Where the page was left.
  std::int32_t topLine = 0;
};

// Views the article until Escape, then gives back every line of it; the message line is
// the run's.
ViewResult ViewArticle(session::Session& run, const ViewRequest& request);

// Acts on a left press at (MouseRow, MouseCol): row 1 and row R, the page's last, scroll
// while a button is held, the words of the bottom row run their commands.
void MouseCommand(ViewerState& state);

}  // namespace kova::viewer
