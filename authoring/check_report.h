// The checker's findings written out: as a compiler writes its diagnostics, for people and
// editors, or as JSON, for tools.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "authoring/issue_check.h"

namespace kova::authoring {

// The finding's file as the user reaches it: `issuePath`, a slash unless it ends in one,
// and the file's name, its bytes shown as their glyphs.
std::string FindingPath(std::string_view issuePath, const Finding& finding);

// "PATH:LINE:COLUMN: error: message" and a line end; without the column where none is
// known, and without the line too for a whole file ("PATH: warning: message"). The issue's
// bytes in the message are shown as their glyphs; `issuePath` is the user's own, as given.
std::string FindingText(const Finding& finding, std::string_view issuePath);

// One JSON object and a line end: path, line, column (0 for none), severity, code and
// message, the strings in UTF-8 (the issue's bytes as their glyphs; a byte of `issuePath`
// that is no UTF-8 as U+FFFD).
std::string FindingJson(const Finding& finding, std::string_view issuePath);

// Every finding in the options' format, one a line.
std::string Report(const std::vector<Finding>& findings, const CheckOptions& options);

// Whether `findings` fail the check: one is an error, or `strict` and there is one.
bool CheckFails(const std::vector<Finding>& findings, bool strict);

}  // namespace kova::authoring
