// An issue of a library with its files in memory, for the tests of what reads libraries:
// the search, the exports, the screens.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "index/index_file.h"
#include "library/library_issue.h"
#include "tests/unit/memory_issue.h"

namespace kova::testing {

class IssueBuilder {
 public:
  // An issue at `where`, its menu header "Issue of" and where.
  explicit IssueBuilder(std::string where) {
    issue_.Where = std::move(where);
    issue_.Read.issue.MenuHeader = "Issue of " + issue_.Where;
  }
  // An entry of the menu ("About" and its name), and the file it names.
  IssueBuilder& Article(const std::string& name, const std::string& bytes) {
    files_.Put(name, bytes);
    return Entry(name);
  }
  // An entry whose file is not in the issue.
  IssueBuilder& Entry(const std::string& name) {
    index::Issue& menu = issue_.Read.issue;
    ++menu.ArticleCount;
    menu.ArticleTable[menu.ArticleCount] = {name, "About " + name};
    return *this;
  }
  MemoryIssue& Files() { return files_; }
  IssueBuilder& Broken(std::string why) {
    issue_.Broken = std::move(why);
    return *this;
  }

  // The record; each open of it gives a copy of the files.
  library::LibraryIssue Done() const {
    library::LibraryIssue issue = issue_;
    issue.Open = [files = files_](std::string&) { return std::make_unique<MemoryIssue>(files); };
    return issue;
  }

 private:
  MemoryIssue files_;
  library::LibraryIssue issue_;
};

}  // namespace kova::testing
