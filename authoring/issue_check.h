// The issue checker for authors: reads an issue as the reader does and names everything a
// reader would trip on.
#pragma once

#include <string>

#include "platform/issue_source.h"

namespace kova::authoring {

// Checks the issue `issue` holds; findings "FILE:LINE: message" one per line on `outFd`. 0
// when there is nothing to report, 1 when there is; 74, with a line on `errFd`, when the
// findings cannot be written.
int CheckIssue(const platform::IssueSource& issue, int outFd, int errFd);

// The findings CheckIssue writes, each line ended by LF.
std::string IssueFindings(const platform::IssueSource& issue);

}  // namespace kova::authoring
