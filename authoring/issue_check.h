// The issue checker for authors: reads the issue of the current directory as the reader does
// and names everything a reader would trip on.
#pragma once

#include <string>

namespace kova::authoring {

// Checks the issue in the current directory; findings "FILE:LINE: message" one per line on
// `outFd`. 0 when there is nothing to report, 1 when there is; 74, with a line on `errFd`,
// when the findings cannot be written.
int CheckIssue(int outFd, int errFd);

// The findings CheckIssue writes, each line ended by LF.
std::string IssueFindings();

}  // namespace kova::authoring
