// `kova --search`: the lines of a library's articles that hold a text, written the way grep
// writes them, for a pipe or a terminal.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "library/library_issue.h"

namespace kova::authoring {

// Searches `issues` for `text` (library::LibrarySearch: ignoring case, the codes taken out)
// and writes each line that holds it to `outFd` as "WHERE/FILE:LINE: text\n": the issue's
// Where, the article's file name, the line's number in the article, and the line as --text
// writes it. The output streams, a slice of the search at a time. Each issue or article
// that is not searched (broken, or it cannot be opened or read) is one line on `errFd`,
// and the rest is still searched. The result: 74, with a line on `errFd`, when the output
// cannot be written (the search ends there); else 66 when something was not searched;
// else 0 when a line was found and 1 when none was.
int SearchLibrary(std::span<const library::LibraryIssue> issues, std::string_view text, int outFd,
                  int errFd);

// The "WHERE/FILE" that names an article in the output and the messages: the issue's
// Where as the path it is, but any control character or byte that is not UTF-8 as its
// code page 437 glyph, and the file name (the issue's own bytes) as its glyphs, so no name
// can drive the terminal. Without a file name, the issue alone.
std::string ArticlePlace(std::string_view where, std::string_view fileName);

}  // namespace kova::authoring
