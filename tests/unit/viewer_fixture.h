// A chosen article in a fresh issue directory, for the viewer's tests.
#pragma once

#include <string>

#include "headless.h"
#include "index/index_file.h"
#include "shell/globals.h"
#include "viewer/viewer_state.h"

namespace kova::testing {

class ArticleTest : public IssueDirTest {
 protected:
  explicit ArticleTest(bool mouse = false) : IssueDirTest(25, mouse) {}
  void SetUp() override {
    IssueDirTest::SetUp();
    Choose("ART.TXT");
  }
  static void Choose(const std::string& name) {
    index::ArticleTable[1] = {name, "Article"};
    index::ArticleCount = 1;
    shell::ChosenArticle = 1;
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
};

}  // namespace kova::testing
