// `kova --html`: an article or a title image as one HTML page, and issues and libraries as
// folders of pages that work offline, from the file system, in any browser.
#pragma once

#include <span>
#include <string>

#include "library/library_issue.h"

namespace kova::authoring {

// One article file ("-": standard input) as a page on `outFd`, its bar naming the file;
// `ice` shows bit 7 as a bright background. 0; 66, with a line on `errFd`, when it cannot
// be read (a read error part way ends the page with a note); 74 when the page cannot be
// written.
int ExportHtmlArticle(const std::string& file, bool ice, int outFd, int errFd);

// A title image file as a page of its 25 rows: as ExportTitleImage, 65 for a file shorter
// than 4000 bytes.
int ExportHtmlImage(const std::string& file, bool ice, int outFd, int errFd);

struct HtmlExportRequest {
  std::string outDir;
  bool force = false;  // write into an OUTDIR that is there already
  bool ice = false;
};

// Writes OUTDIR/index.html, the page of the library listing `issues` in their order, and
// for each issue a folder (its Where made a safe name) holding index.html, its title
// screen and menu, and one page per article of its menu. Nothing is written outside
// OUTDIR. One line on `errFd` for each problem. The result: 73 when OUTDIR is there without
// `force`, or a folder or file cannot be made, and 74 when one cannot be written (the
// export ends there); else 66 when an issue or an article could not be read (it is listed,
// or its page says why, and the rest is written); else 0.
int ExportHtmlLibrary(std::span<const library::LibraryIssue> issues,
                      const HtmlExportRequest& request, int errFd);

}  // namespace kova::authoring
