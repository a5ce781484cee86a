// The issue checker for authors: reads an issue as the reader does and names everything a
// reader would trip on, each finding with its place, a severity and a stable code.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/issue_source.h"

namespace kova::authoring {

// Error: what ends KOVA or hides content from its reader. Warning: what the reader shows
// otherwise than the author probably meant.
enum class Severity { Warning, Error };

struct Finding {
  Severity severity = Severity::Error;
  // The finding's kind, one of the codes kova-issue(5) lists; it never changes meaning.
  std::string_view code;
  // The file, under the name the issue holds it by; its line (from 1, 0 for the file as a
  // whole) and column (from 1, 0 where none is known).
  std::string file;
  long line = 0;
  std::size_t column = 0;
  // The checker's words, with the issue's bytes as they are.
  std::string message;
};

// Every finding on the issue `issue` holds: the index reader's problems and, for each
// article line, what the viewer finds when it opens the article. Sorted by file, then line,
// then column; findings at the same place keep the order they were found in.
std::vector<Finding> IssueFindings(const platform::IssueSource& issue);

// The findings on the article file `name` of index line `line`: its look-up as the viewer
// does it, then, the first time its file comes up (`checked` holds the files seen), its
// lines as the viewer loads them. None for an empty name, which the reader reports.
std::vector<Finding> ArticleFindings(const platform::IssueSource& issue, std::string_view name,
                                     long line, std::set<std::string>& checked);

enum class ReportFormat { Text, Json };

struct CheckOptions {
  // The issue's directory as the user named it, which each file's path starts with; empty
  // for the current directory.
  std::string issuePath;
  // Warnings fail the check as errors do.
  bool strict = false;
  ReportFormat format = ReportFormat::Text;
};

// Checks the issue `issue` holds and writes the report (check_report.h) on `outFd`. 1 when
// there is an error, or with `strict` any finding; else 0. 74, with a line on `errFd`, when
// the report cannot be written.
int CheckIssue(const platform::IssueSource& issue, const CheckOptions& options, int outFd,
               int errFd);

}  // namespace kova::authoring
