// A chosen article in a fresh issue directory, for the viewer's tests.
#pragma once

#include <string>
#include <vector>

#include "index/index_file.h"
#include "platform/issue_source.h"
#include "session/session.h"
#include "tests/unit/headless.h"
#include "viewer/article_viewer.h"
#include "viewer/viewer_state.h"

namespace kova::testing {

class ArticleTest : public IssueDirTest {
 protected:
  explicit ArticleTest(bool mouse = false) : IssueDirTest(25, mouse) {}
  void SetUp() override {
    IssueDirTest::SetUp();
    Choose("ART.TXT");
  }
  void Choose(const std::string& name) {
    articleName = name;
    issue.ArticleTable[1] = {name, "Article"};
    issue.ArticleCount = 1;
    run.ChosenArticle = 1;
  }
  // Views the chosen article as the program does.
  void View() { viewer::ViewArticle(run, {.files = files, .fileName = articleName}); }
  // A viewer's state for the chosen article, before its load.
  viewer::ViewerState& Fresh(viewer::ViewerState& state) {
    state.Run = &run;
    state.Files = &files;
    state.FileName = articleName;
    return state;
  }
  // "Line 0001" ... "Line 10000", CR LF after each.
  void WriteNumberedArticle(int lines, const std::string& name = "ART.TXT") {
    std::string bytes;
    for (int n = 1; n <= lines; ++n) bytes += NumberedLine(n) + "\r\n";
    WriteFile(name, bytes);
  }
  static std::string NumberedLine(int n) {
    std::string digits = std::to_string(n);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return "Line " + digits;
  }
  // The issue is the test's directory, its current one.
  const platform::DirectorySource files;
  std::string articleName;
  // An index of the one article, for a test that shows the menu too.
  index::Issue issue;
};

// An article put straight into the viewer's line store, with the rest of its state around it.
class StoredArticleTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    state.CommandBar = viewer::CommandBarText;
    state.Run = &run;
  }
  // Replaces the article; TopLine 0 and no hit, as a fresh viewer has them.
  void Lines(const std::vector<std::string>& lines) {
    state.Article.ReleaseLines(state.LineCount);
    state.LineCount = 0;
    state.HitLine = 0;
    state.TopLine = 0;
    state.Painted = {};
    for (const std::string& line : lines) state.Article.StoreLine(++state.LineCount, line);
  }
  // "line 1" ... "line N".
  static std::vector<std::string> NumberedLines(int count) {
    std::vector<std::string> lines;
    for (int n = 1; n <= count; ++n) lines.push_back("line " + std::to_string(n));
    return lines;
  }
  viewer::ViewerState state;
};

}  // namespace kova::testing
