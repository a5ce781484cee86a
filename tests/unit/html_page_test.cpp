// The pages of the HTML export: an article as the viewer shows it, with its cuts and their
// notice; hostile bytes that stay text; the policy that names the page's own style and
// script; an issue's title screen with its items as links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/html_cells.h"
#include "authoring/html_digest.h"
#include "authoring/html_document.h"
#include "authoring/html_page.h"
#include "authoring/html_title_screen.h"
#include "index/article_menu.h"
#include "platform/text_file.h"
#include "tests/unit/html_fixture.h"
#include "tests/unit/memory_issue.h"
#include "viewer/article_loader.h"

namespace kova {
namespace {

using testing::Count;
using testing::MemoryPage;
using testing::ScreenRows;

std::string PageOf(const std::string& bytes, const authoring::ArticlePage& page = {}) {
  platform::TextFile text;
  text.OpenBytes(bytes);
  MemoryPage out;
  EXPECT_EQ(authoring::WriteArticlePage(page, text, out.Out()), 0);
  return out.Text();
}

std::string Lines(int count, const std::string& line = "line") {
  std::string bytes;
  for (int n = 0; n < count; ++n) bytes += line + "\r\n";
  return bytes;
}

// The notice's words: the viewer's text without its markup.
std::string Words(std::string_view notice) {
  std::string words(notice);
  std::erase(words, '^');
  return words;
}

std::string Footer(const std::string& page) {
  const std::size_t at = page.find("<footer");
  return at == std::string::npos ? std::string()
                                 : testing::TextOf(page.substr(at, page.find("</footer>") - at));
}

TEST(HtmlArticlePage, AllLinesUpToTheViewersCutsWithItsNotice) {
  const std::string longLine(300, 'x');
  const std::string megabyte(1 << 20, 'y');
  const struct {
    const char* what;
    std::string bytes;
    std::size_t rows;
    std::string notice;
  } cases[] = {
      {"two lines", "a\r\nb\r\n", 2, ""},
      {"an empty file is one line", "", 1, ""},
      {"ten thousand lines", Lines(10000), 10000, ""},
      {"one more", Lines(10001), 10000, Words(viewer::LinesCutText)},
      {"a long line", "a\r\n" + longLine + "\r\nb", 3, Words(viewer::LongLinesCutText)},
      {"a megabyte line", megabyte, 1, Words(viewer::LongLinesCutText)},
      {"both", longLine + "\r\n" + Lines(10000), 10000, Words(viewer::LinesAndLongLinesCutText)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string page = PageOf(c.bytes);
    const std::vector<std::string> rows = ScreenRows(page);
    EXPECT_EQ(rows.size(), c.rows);
    EXPECT_EQ(Footer(page), c.notice);
    EXPECT_TRUE(page.ends_with("</html>\n"));
  }
  // The rows show 80 cells of the stored line: the long line's first 80.
  const std::vector<std::string> rows = ScreenRows(PageOf(longLine));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], std::string(80, 'x'));
}

// An article that holds markup, references and every byte shows them all as text: the page
// holds only the writer's tags, its one script, and rows whose text is the row's glyphs.
TEST(HtmlArticlePage, HostileBytesAreText) {
  std::vector<std::string> lines = {
      "</pre><script>document.title='ran'</script>",
      "\"><img src=x onerror=\"document.title='ran'\">",
      "&#x3c;script&#x3e;document.title='ran'&#x3c;/script&#x3e;",
      "@X1F</main></div><style>*{display:none}</style><!--",
      "<a href=\"javascript:alert(1)\">]]></a><?xml?><![CDATA[",
  };
  std::string everyByte;
  for (int b = 0; b < 256; ++b) {
    if (b == '\r' || b == 0x1A) continue;  // the line end and the end of the text
    everyByte += static_cast<char>(b);
  }
  for (std::size_t at = 0; at < everyByte.size(); at += 60)
    lines.push_back(everyByte.substr(at, 60));
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r";
  const std::string page = PageOf(bytes);
  EXPECT_EQ(testing::ForeignTag(page), "");
  EXPECT_EQ(Count(page, "<script"), 1u);
  EXPECT_NE(page.find("&lt;/pre&gt;&lt;script&gt;"), std::string::npos);
  EXPECT_NE(page.find("&amp;#x3c;script&amp;#x3e;"), std::string::npos);
  const std::vector<std::string> rows = ScreenRows(page);
  ASSERT_EQ(rows.size(), lines.size());
  for (std::size_t n = 0; n < lines.size(); ++n)
    EXPECT_EQ(rows[n], testing::Glyphs(authoring::ArticleRowCells(lines[n]))) << n;
}

std::string Between(const std::string& page, const std::string& open, const std::string& close) {
  const std::size_t at = page.find(open);
  if (at == std::string::npos) return {};
  const std::size_t from = at + open.size();
  return page.substr(from, page.find(close, from) - from);
}

TEST(HtmlArticlePage, PolicyHashesTheInlineStyleAndScript) {
  const std::string page = PageOf("text\r\n");
  const std::string policy =
      Between(page, "<meta http-equiv=\"Content-Security-Policy\" content=\"", "\">");
  const std::string style = Between(page, "<style>", "</style>");
  const std::string script = Between(page, "<script>", "</script>");
  ASSERT_FALSE(style.empty());
  ASSERT_FALSE(script.empty());
  EXPECT_EQ(policy, authoring::PagePolicy());
  EXPECT_NE(policy.find("style-src '" + authoring::CspHash(style) + "'"), std::string::npos);
  EXPECT_NE(policy.find("script-src '" + authoring::CspHash(script) + "'"), std::string::npos);
  // The policy comes before anything it must govern.
  EXPECT_LT(page.find("Content-Security-Policy"), page.find("<style>"));
  EXPECT_NE(page.find("<html lang=\"en\">"), std::string::npos);
}

TEST(HtmlArticlePage, BarLinksThePagesAroundIt) {
  authoring::ArticlePage first{.headingHtml = "Issue 1",
                               .titleHtml = "1. First",
                               .previous = "",
                               .next = "B.TXT.html",
                               .up = "index.html"};
  const std::string page = PageOf("text", first);
  EXPECT_NE(page.find("<title>1. First \xE2\x80\x94 Issue 1</title>"), std::string::npos);
  EXPECT_NE(page.find("<h1>Issue 1</h1>"), std::string::npos);
  EXPECT_NE(page.find("<h2>1. First</h2>"), std::string::npos);
  EXPECT_NE(page.find("<a id=\"next\" href=\"B.TXT.html\" accesskey=\"n\" rel=\"next\">"),
            std::string::npos);
  EXPECT_NE(page.find("<a id=\"up\" href=\"index.html\" accesskey=\"m\">"), std::string::npos);
  EXPECT_EQ(page.find("id=\"prev\""), std::string::npos);
}

TEST(HtmlArticlePage, AReadErrorEndsThePageWithANote) {
  testing::MemoryIssue issue;
  issue.PutUnreadable("A.TXT");
  platform::TextFile text;
  text.KeepReadErrors();
  ASSERT_TRUE(text.Open(issue, "A.TXT"));
  MemoryPage out;
  EXPECT_EQ(authoring::WriteArticlePage({}, text, out.Out()), EISDIR);
  const std::string page = out.Text();
  EXPECT_TRUE(ScreenRows(page).empty());
  EXPECT_NE(Footer(page).find("could not be read to its end"), std::string::npos);
  EXPECT_TRUE(page.ends_with("</html>\n"));
}

// Each item the menu shows is a link over its own cells to its article's page; every
// article, shown or scrolled out of sight, is in the list below the screen.
TEST(HtmlTitlePage, ItemsLinkToTheirPages) {
  index::Issue issue;
  issue.MenuLeft = 5;
  issue.MenuTop = 3;
  issue.MenuHeader = "Contents <&>";
  issue.WelcomeText = "^Welcome";
  std::vector<std::string> pages;
  for (int n = 1; n <= 12; ++n) {
    issue.ArticleTable[static_cast<std::size_t>(n)] = {"A" + std::to_string(n) + ".TXT",
                                                       "Title " + std::to_string(n)};
    pages.push_back("A" + std::to_string(n) + ".TXT.html");
  }
  issue.ArticleCount = 12;
  authoring::TitleScreen screen;
  std::string why;
  ASSERT_TRUE(authoring::DrawTitleScreen(issue, {}, screen, why)) << why;
  MemoryPage out;
  authoring::WriteTitlePage({.issue = issue,
                             .screen = screen,
                             .articles = pages,
                             .whereHtml = "Run/Issue",
                             .up = "../index.html"},
                            out.Out());
  const std::string page = out.Text();
  EXPECT_EQ(testing::ForeignTag(page), "");
  EXPECT_NE(page.find("<title>Contents &lt;&amp;&gt;</title>"), std::string::npos);
  const std::vector<std::string> rows = ScreenRows(page);
  ASSERT_EQ(rows.size(), 25u);
  const std::vector<authoring::MenuItemPlace> places = authoring::MenuItemPlaces(issue);
  ASSERT_EQ(places.size(), 9u);
  for (const authoring::MenuItemPlace& place : places) {
    SCOPED_TRACE(place.item);
    std::string item = index::ArticleItemText(issue, place.item);
    item.resize(static_cast<std::size_t>(place.last - place.first + 1), ' ');
    // The screen shows the item where the menu shows it, and the row's text is the screen's ...
    const authoring::RowCells cells = authoring::ImageRowCells(screen.cells, place.row);
    std::string shown;
    for (int col = place.first; col <= place.last; ++col)
      shown += static_cast<char>(cells[static_cast<std::size_t>(col - 1)].ch);
    EXPECT_EQ(shown, item);
    EXPECT_EQ(rows[static_cast<std::size_t>(place.row - 1)], testing::Glyphs(cells));
    // ... and the link holds exactly it.
    const std::string open = "<a href=\"" + pages[place.item - 1] + "\">";
    const std::size_t at = page.find(open);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(testing::TextOf(page.substr(at, page.find("</a>", at) - at)), item);
  }
  for (const std::string& href : pages)
    EXPECT_GE(Count(page, "<a href=\"" + href + "\">"), 1u) << href;
  EXPECT_NE(page.find("<li><a href=\"A12.TXT.html\">Title 12</a></li>"), std::string::npos);
  EXPECT_NE(page.find("<a id=\"up\" href=\"../index.html\""), std::string::npos);
}

}  // namespace
}  // namespace kova
