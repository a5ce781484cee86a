// The issue checker for authors: reads an issue as the reader does and names everything a
// reader would trip on.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "platform/issue_source.h"

namespace kova::authoring {

// Checks the issue `issue` holds; findings "FILE:LINE: message" one per line on `outFd`. 0
// when there is nothing to report, 1 when there is; 74, with a line on `errFd`, when the
// findings cannot be written.
int CheckIssue(const platform::IssueSource& issue, int outFd, int errFd);

// The findings CheckIssue writes, each line ended by LF: the index reader's problems, and
// after those of each article's line what the viewer finds when it opens the article.
std::string IssueFindings(const platform::IssueSource& issue);

// The pieces of IssueFindings.
// One finding, "FILE:LINE: message", the issue's bytes in it shown as their glyphs.
std::string FindingLine(std::string_view file, long line, std::string_view message);
// The findings on the article file `name` of index line `line`: its look-up as the viewer
// does it, then, the first time its file comes up (`checked` holds the files seen), its
// lines as the viewer loads them. None for an empty name, which the reader reports.
std::string ArticleFindings(const platform::IssueSource& issue, std::string_view name, long line,
                            std::set<std::string>& checked);

}  // namespace kova::authoring
