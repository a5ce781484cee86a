/*
 * Writes the HTML of each kind of page into a PageOut, which holds text and passes it to a
 * descriptor in pieces. The page writers append a start, their rows or list and an end to the
 * string Text() gives, and flush on the way or at the end. That last flush writes nothing below
 * FlushAt, so a short remainder stays held until the caller runs Flush(true). Write failures are
 * kept in PageOut, while a read error is what WriteArticlePage returns.
 */
#include "authoring/html_page.h"

#include <cerrno>
#include <cstring>

#include "authoring/html_cells.h"
#include "authoring/html_document.h"
#include "authoring/html_text.h"
#include "authoring/issue_bytes.h"
#include "authoring/library_grep.h"
#include "session/message_line.h"
#include "viewer/article_loader.h"
#include "viewer/line_store.h"

namespace kova::authoring {

namespace {

constexpr std::size_t FlushAt = 1 << 16;

// A link of the bar, or the word alone where there is nowhere to go.
void AppendBarLink(std::string& out, std::string_view href, std::string_view id,
                   std::string_view accessKey, std::string_view rel, std::string_view words) {
  if (href.empty()) {
    out += "<span>";
    out += words;
    out += "</span>";
    return;
  }
  out += "<a id=\"";
  out += id;
  out += "\" href=\"";
  AppendHtmlUtf8(out, href);
  out += "\" accesskey=\"";
  out += accessKey;
  out += "\"";
  if (!rel.empty()) {
    out += " rel=\"";
    out += rel;
    out += "\"";
  }
  out += ">";
  out += words;
  out += "</a>";
}

void AppendArticleStart(std::string& out, const ArticlePage& page) {
  // Title and heading arrive as HTML and are appended unescaped: the title "News" and the heading
  // "Issue 3" make the page title "News — Issue 3", and with either one empty the dash falls away.
  std::string title = page.titleHtml;
  if (!title.empty() && !page.headingHtml.empty()) title += " \xE2\x80\x94 ";
  title += page.headingHtml;
  AppendPageStart(out, title);
  out += "<header class=\"bar\">\n<h1>";
  out += page.headingHtml;
  out += "</h1>\n";
  if (!page.titleHtml.empty()) {
    out += "<h2>";
    out += page.titleHtml;
    out += "</h2>\n";
  }
  if (!page.previous.empty() || !page.next.empty() || !page.up.empty()) {
    out += "<nav aria-label=\"Articles\">";
    AppendBarLink(out, page.previous, PreviousId, "p", "prev", "\xE2\x97\x84 Previous");
    AppendBarLink(out, page.up, UpId, "m", "", "Menu");
    AppendBarLink(out, page.next, NextId, "n", "next", "Next \xE2\x96\xBA");
    out += "</nav>\n";
  }
  out += "</header>\n";
}

// The words of a message-line text as the bar shows them, without the markup's colours.
void AppendShownText(std::string& out, std::string_view text) {
  session::WalkMarkup(text, [&](const session::MarkupPiece& piece) {
    switch (piece.kind) {
      case session::MarkupPiece::Kind::Caret: break;
      case session::MarkupPiece::Kind::Tilde:
      case session::MarkupPiece::Kind::Marker:
        if (piece.showsNext) out += HtmlGlyph(static_cast<std::uint8_t>(text[piece.at + 1]));
        break;
      default: out += HtmlGlyph(static_cast<std::uint8_t>(text[piece.at])); break;
    }
    return true;
  });
}

// `notice` is message-line markup in code page 437 and `why` is UTF-8, so each needs its own
// appender.
void AppendFooter(std::string& out, std::string_view notice, std::string_view why) {
  if (notice.empty() && why.empty()) return;
  out += "<footer class=\"bar\" role=\"status\"><p>";
  AppendShownText(out, notice);
  AppendHtmlUtf8(out, why);
  out += "</p></footer>\n";
}

// What the viewer says after a load that left lines out, cut long ones, or both.
std::string_view CutNotice(bool linesLeftOut, bool longLineCut) {
  if (linesLeftOut && longLineCut) return viewer::LinesAndLongLinesCutText;
  if (linesLeftOut) return viewer::LinesCutText;
  if (longLineCut) return viewer::LongLinesCutText;
  return {};
}

}  // namespace

// A failure is final: error_ stays set and each later call returns false before writing, so no
// text is sent after a gap.
bool PageOut::Flush(bool now) {
  if (error_ != 0) return false;
  if (text_.size() < FlushAt && !now) return true;
  if (!WriteAll(fd_, text_)) {
    // Zero in error_ means no failure, so a failed write that left errno at 0 is recorded as EIO.
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  text_.clear();
  return true;
}

int WriteArticlePage(const ArticlePage& page, platform::TextFile& text, PageOut& out) {
  AppendArticleStart(out.Text(), page);
  out.Text() += "<main class=\"screen\">\n";
  // The viewer's load: at least one line, at most its limit, each read as it comes.
  char line[platform::MaxTextLength];
  std::uint16_t lines = 0;
  bool longLineCut = false;
  // The body runs before the test, so an empty file still gives one row.
  do {
    const std::size_t length = text.ReadLineInto(std::span<char, platform::MaxTextLength>(line));
    if (text.ReadError() != 0) break;  // the line the error cut short is not shown
    ++lines;
    longLineCut = longLineCut || text.LastLineCut();
    AppendRow(out.Text(), ArticleRowCells({line, length}), page.ice);
    // The page is given up here, and 0 says only that reading had not failed; the caller finds the
    // write error in out.Error().
    if (!out.Flush()) return 0;
  } while (!text.AtEnd() && lines < viewer::MaxLines);
  const int error = text.ReadError();
  out.Text() += "</main>\n";
  std::string why;
  if (error != 0)
    why = std::string("The article could not be read to its end: ") + std::strerror(error);
  // A read error replaces the cut notice, since AtEnd() being false could otherwise pass for lines
  // left out at the limit. Without an error, false here means that the loop stopped at
  // viewer::MaxLines.
  AppendFooter(out.Text(), error != 0 ? std::string_view() : CutNotice(!text.AtEnd(), longLineCut),
               why);
  AppendPageEnd(out.Text());
  out.Flush();
  return error;
}

void WriteUnreadablePage(const ArticlePage& page, std::string_view why, PageOut& out) {
  AppendArticleStart(out.Text(), page);
  AppendFooter(out.Text(), {}, "This article cannot be shown: " + std::string(why));
  AppendPageEnd(out.Text());
  out.Flush();
}

void WriteImagePage(std::string_view headingHtml, std::span<const std::uint8_t> image, bool ice,
                    PageOut& out) {
  AppendPageStart(out.Text(), headingHtml);
  out.Text() += "<header class=\"bar\"><h1>";
  out.Text() += headingHtml;
  out.Text() += "</h1></header>\n<main class=\"screen\">\n";
  for (int row = 1; row <= platform::TextRows; ++row)
    AppendRow(out.Text(), ImageRowCells(image, row), ice);
  out.Text() += "</main>\n";
  AppendPageEnd(out.Text());
  out.Flush();
}

void WriteTitlePage(const TitlePage& page, PageOut& out) {
  const index::Issue& issue = page.issue;
  std::string heading;
  // The menu header is raw bytes and gets escaped; whereHtml is HTML already and is copied as it
  // is.
  AppendHtmlGlyphs(heading, issue.MenuHeader);
  if (issue.MenuHeader.empty()) heading = page.whereHtml;
  std::string& text = out.Text();
  AppendPageStart(text, heading);
  text += "<h1 class=\"sr\">";
  text += heading;
  text += "</h1>\n<main class=\"screen\">\n";
  const std::vector<MenuItemPlace> items = MenuItemPlaces(issue);
  for (int row = 1; row <= platform::TextRows; ++row) {
    CellLink link;
    for (const MenuItemPlace& place : items) {
      // Items count from 1 and `articles` from 0, so item 3 links to articles[2]. An item beyond
      // the pages given gets no link, and a row without an item keeps the default one.
      if (place.row == row && place.item <= page.articles.size())
        link = {place.first, place.last, page.articles[place.item - 1]};
    }
    AppendRow(text, ImageRowCells(page.screen.cells, row), page.ice, link);
  }
  text += "</main>\n<nav class=\"bar\" aria-label=\"Articles\">\n<h2>Articles</h2>\n";
  if (!page.up.empty()) AppendBarLink(text, page.up, UpId, "m", "", "Library");
  text += "\n<ol class=\"list\">\n";
  // Page n - 1 pairs with ArticleTable[n], whose entry 0 is not read here, so `articles` must not
  // hold more pages than the table has entries after it. This list also reaches the articles that
  // do not fit in the menu as it opens.
  for (std::size_t n = 1; n <= page.articles.size(); ++n) {
    text += "<li><a href=\"";
    AppendHtmlUtf8(text, page.articles[n - 1]);
    text += "\">";
    AppendHtmlGlyphs(text, issue.ArticleTable[n].Title);
    text += "</a></li>\n";
  }
  text += "</ol>\n</nav>\n";
  AppendPageEnd(text);
  out.Flush();
}

void WriteLibraryPage(std::span<const library::LibraryIssue> issues,
                      std::span<const std::string> pages, std::span<const std::string> problems,
                      PageOut& out) {
  // Stays valid across the flushes in the loop, because Flush clears the string in place.
  std::string& text = out.Text();
  AppendPageStart(text, "KOVA library");
  text += "<header class=\"bar\"><h1>KOVA library</h1></header>\n<main>\n<ul>\n";
  for (std::size_t i = 0; i < issues.size(); ++i) {
    const library::LibraryIssue& issue = issues[i];
    text += "<li>";
    const std::string where = ArticlePlace(issue.Where, {});
    // `pages` and `problems` may be shorter than `issues`; an index past their end counts as an
    // empty string.
    if (i < pages.size() && !pages[i].empty()) {
      text += "<a href=\"";
      AppendHtmlUtf8(text, pages[i]);
      text += "\">";
      AppendHtmlUtf8(text, where);
      text += "</a>";
    } else {
      AppendHtmlUtf8(text, where);
    }
    if (!issue.Read.issue.MenuHeader.empty()) {
      text += ": ";
      AppendHtmlGlyphs(text, issue.Read.issue.MenuHeader);
    }
    if (i < problems.size() && !problems[i].empty()) {
      text += " (";
      // Shown makes the bytes printable but leaves & and < alone, so the escaping must come after
      // it.
      AppendHtmlUtf8(text, Shown(problems[i]));
      text += ")";
    }
    text += "</li>\n";
    // The result can go unused: a failure is kept in Error().
    out.Flush();
  }
  text += "</ul>\n</main>\n";
  AppendPageEnd(text);
  out.Flush();
}

}  // namespace kova::authoring
