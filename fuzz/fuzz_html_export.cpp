// Arbitrary bytes as an article exported as an HTML page: the page is UTF-8 without control
// characters but line ends; every "<" in it opens or closes a tag the writer writes, and
// its one script is the page's own; each row of its screen holds, run by run, the glyphs and
// the colour classes of the cells the viewer paints for the line.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/html_cells.h"
#include "authoring/html_document.h"
#include "authoring/html_export.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/output_checks.h"
#include "platform/cp437.h"
#include "platform/text_file.h"
#include "platform/video.h"
#include "viewer/line_store.h"
#include "viewer/page_display.h"
#include "viewer/viewer_state.h"

using kova::fuzz::Require;
using kova::fuzz::Rewind;
namespace au = kova::authoring;
namespace pf = kova::platform;
namespace vw = kova::viewer;

namespace {

constexpr const char* ArticleName = "ARTICLE.TXT";
int outFd = -1;
int errFd = -1;

// A screen cell as the page shows it: its glyph and the classes of its run.
struct ShownCell {
  char32_t glyph;
  std::string classes;
};

KOVA_FUZZ_CHECKER void RequireWritersTags(std::string_view page) {
  static constexpr std::string_view Tags[] = {
      "!DOCTYPE", "html", "head", "meta", "title",  "style", "body",   "header", "h1", "h2", "nav",
      "a",        "span", "main", "div",  "footer", "p",     "script", "ol",     "ul", "li"};
  std::size_t scripts = 0;
  for (std::size_t at = page.find('<'); at != std::string_view::npos; at = page.find('<', at + 1)) {
    std::size_t from = at + 1;
    if (from < page.size() && page[from] == '/') ++from;
    const std::string_view name = page.substr(from, page.find_first_of(" >", from) - from);
    bool known = false;
    for (std::string_view tag : Tags) known = known || tag == name;
    Require(known, "a tag the writer does not write");
    if (name == "script" && page[at + 1] != '/') ++scripts;
  }
  Require(scripts == 1, "a page with another script than its own");
  const std::string own = "<script>" + std::string(au::PageScript()) + "</script>";
  Require(page.find(own) != std::string_view::npos, "the page's script is not its own");
}

// The text of a run, its references read, as code points.
KOVA_FUZZ_CHECKER std::u32string RunText(std::string_view html) {
  std::string text;
  for (std::size_t i = 0; i < html.size(); ++i) {
    if (html[i] != '&') {
      text += html[i];
      continue;
    }
    static constexpr std::pair<std::string_view, char> References[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    bool read = false;
    for (const auto& [reference, c] : References) {
      if (!read && html.substr(i).starts_with(reference)) {
        text += c;
        i += reference.size() - 1;
        read = true;
      }
    }
    Require(read, "an & that is no reference of the writer's");
  }
  return kova::fuzz::DecodeUtf8(text, "a run is not UTF-8");
}

// The rows of the page's screen, each as the cells its runs show.
KOVA_FUZZ_CHECKER std::vector<std::vector<ShownCell>> ScreenRows(std::string_view page) {
  std::vector<std::vector<ShownCell>> rows;
  const std::size_t start = page.find("<main class=\"screen\">\n");
  Require(start != std::string_view::npos, "no screen");
  std::size_t at = start + 22;
  while (page.substr(at).starts_with("<div>")) {
    at += 5;
    std::vector<ShownCell>& row = rows.emplace_back();
    while (page.substr(at).starts_with("<span class=\"")) {
      const std::size_t classEnd = page.find("\">", at);
      const std::string classes(page.substr(at + 13, classEnd - at - 13));
      const std::size_t textEnd = page.find("</span>", classEnd);
      Require(textEnd != std::string_view::npos, "a run without its end");
      for (char32_t glyph : RunText(page.substr(classEnd + 2, textEnd - classEnd - 2)))
        row.push_back({glyph, classes});
      at = textEnd + 7;
    }
    Require(page.substr(at).starts_with("</div>\n"), "a row holds more than runs");
    at += 7;
  }
  Require(page.substr(at).starts_with("</main>"), "the screen holds more than rows");
  return rows;
}

// The article's lines by the viewer's reader, as many as the viewer keeps.
KOVA_FUZZ_CHECKER std::vector<pf::Text> ArticleLines(std::string_view bytes) {
  std::vector<pf::Text> lines;
  pf::TextFile file;
  file.OpenBytes(bytes);
  do {
    lines.push_back(file.ReadLine());
  } while (!file.AtEnd() && lines.size() < vw::MaxLines);
  return lines;
}

KOVA_FUZZ_CHECKER void RequireRow(const std::vector<ShownCell>& shown, const au::RowCells& cells,
                                  bool ice) {
  Require(shown.size() == cells.size(), "a row of another width than the screen's");
  for (std::size_t col = 0; col < cells.size(); ++col) {
    Require(shown[col].glyph == pf::Cp437ToUnicode(cells[col].ch), "a glyph not the screen's");
    Require(shown[col].classes == au::AttrClasses(cells[col].attr, ice),
            "a glyph not in its cell's colours");
  }
}

// The first page of the article as the viewer paints it: the cells the page's rows must be.
KOVA_FUZZ_CHECKER void RequireViewersPage(const std::vector<pf::Text>& lines) {
  vw::ViewerState state;
  const auto shown = static_cast<std::uint16_t>(std::min<std::size_t>(lines.size(), 24));
  for (std::uint16_t n = 1; n <= shown; ++n) state.Article.StoreLine(n, lines[n - 1]);
  state.LineCount = shown;
  vw::PaintPage(state);
  for (int row = 1; row <= shown; ++row) {
    const au::RowCells cells = au::ArticleRowCells(lines[static_cast<std::size_t>(row - 1)]);
    for (int col = 1; col <= pf::ScreenColumns; ++col) {
      const au::Cell& cell = cells[static_cast<std::size_t>(col - 1)];
      Require(cell.ch == pf::CellChar(row, col) && cell.attr == pf::CellAttr(row, col),
              "a row's cells are not the ones the viewer paints");
    }
  }
  state.Article.ReleaseLines(shown);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kova::fuzz::StartHeadlessPlatform();
  kova::fuzz::MakeIssueDir("html");
  outFd = kova::fuzz::MemoryFile("out");
  errFd = kova::fuzz::MemoryFile("err");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = kova::fuzz::AsText(data, size);
  kova::fuzz::InIssueDir here;
  kova::fuzz::WriteFile(ArticleName, bytes);
  Rewind(outFd);
  Rewind(errFd);
  // An input of odd length is exported with ice, so both ways of bit 7 are fuzzed.
  const bool ice = size % 2 == 1;
  int code = -1;
  try {
    code = au::ExportHtmlArticle(ArticleName, ice, outFd, errFd);
  } catch (const kova::fuzz::ProcessEnded&) {
    Require(false, "the export ended the process");
  }
  Require(code == 0, "the export of a readable file did not end with 0");
  Require(kova::fuzz::Contents(errFd).empty(), "the export of a readable file wrote on stderr");
  const std::string page = kova::fuzz::Contents(outFd);
  kova::fuzz::RequirePlainText(page, "the page is not UTF-8 text");
  RequireWritersTags(page);
  const std::vector<pf::Text> lines = ArticleLines(bytes);
  const std::vector<std::vector<ShownCell>> rows = ScreenRows(page);
  Require(rows.size() == lines.size(), "the page has another number of rows than the viewer");
  for (std::size_t n = 0; n < lines.size(); ++n)
    RequireRow(rows[n], au::ArticleRowCells(lines[n]), ice);
  RequireViewersPage(lines);
  return 0;
}
