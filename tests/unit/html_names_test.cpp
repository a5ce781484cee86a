// The names the HTML export writes its files under: no path, no "..", nothing hidden or
// reserved, unique in their folder on a file system that ignores case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/html_names.h"

namespace kova {
namespace {

TEST(HtmlNames, SafeNames) {
  // clang-format off
  const struct { std::string name; const char* safe; } cases[] = {
      {"NEWS.TXT", "NEWS.TXT"},
      {"read-me_2.txt", "read-me_2.txt"},
      {"../../etc/passwd", "_._.._etc_passwd"},
      {"a/b\\c", "a_b_c"},
      {".", "_"},
      {"..", "__"},
      {".hidden", "_hidden"},
      {"trailing.", "trailing_"},
      {"Issue 3.zip", "Issue_3.zip"},
      {"a<b>c:d\"e|f?g*h", "a_b_c_d_e_f_g_h"},
      {"\x01\x1b[31m\x7f", "___31m_"},
      {"caf\xC3\xA9", "caf__"},
      {"\x82t\xE9", "_t_"},
      {"CON", "_CON"},
      {"con.txt", "_con.txt"},
      {"Nul.Dat", "_Nul.Dat"},
      {"COM1.TXT", "_COM1.TXT"},
      {"lpt9", "_lpt9"},
      {"COM10", "COM10"},
      {"CONSOLE", "CONSOLE"},
      {"", "article-3"},
      {std::string(100, 'x'), "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(authoring::SafeName(c.name, "article-3"), c.safe) << c.name;
}

TEST(HtmlNames, ClashesTakeTheNextFreeSuffix) {
  authoring::FolderNames names({"index.html"});
  // clang-format off
  const struct { const char* wanted; const char* name; } claims[] = {
      {"NEWS.TXT", "NEWS.TXT.html"},
      {"news.txt", "news.txt-2.html"},  // the same file on a file system that ignores case
      {"NEWS.TXT", "NEWS.TXT-3.html"},  // two entries of one file
      {"INDEX", "INDEX-2.html"},        // the folder's own page
      {"index", "index-3.html"},
      {"a/b", "a_b.html"},
      {"a_b", "a_b-2.html"},            // the same once made safe
      {"x-2", "x-2.html"},
      {"x", "x.html"},
      {"X", "X-3.html"},                // x-2 is taken by a name of its own
      {"", "article.html"},
      {"", "article-2.html"},
  };
  // clang-format on
  for (const auto& c : claims) EXPECT_EQ(names.Claim(c.wanted, "article", ".html"), c.name);
}

}  // namespace
}  // namespace kova
