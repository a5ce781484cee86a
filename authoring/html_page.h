// The pages of the HTML export: an article as the viewer shows it, a title image, an
// issue's title screen with its menu, a library's list of issues. Every page is written as
// it is made, a flush's worth at a time, so none is held whole.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/html_title_screen.h"
#include "index/index_file.h"
#include "library/library_issue.h"
#include "platform/text_file.h"

namespace kova::authoring {

// Page text on its way to a descriptor, written once a flush's worth is held; after the
// first failed write nothing more is written, and Error() gives its errno.
class PageOut {
 public:
  explicit PageOut(int fd) : fd_(fd) {}
  std::string& Text() { return text_; }
  // Writes what is held when it is a flush's worth, or with `now` whatever it is; false
  // once a write has failed.
  bool Flush(bool now = false);
  int Error() const { return error_; }

 private:
  int fd_;
  std::string text_;
  int error_ = 0;
};

// What an article's page says about it and where it links: HTML, escaped by the caller;
// an empty link is none.
struct ArticlePage {
  std::string headingHtml;  // the bar's heading: the issue's menu header, or the file's name
  std::string titleHtml;    // the article as the menu lists it; empty for none
  std::string previous, next, up;
  bool ice = false;
};

// The page of the article `text` reads, line by line: every line as a page row of the
// viewer shows it, up to the viewer's 10000 lines of 255 characters, and at the foot the
// viewer's notice of what it left out. The error (errno) of a read that ended the lines
// early, which the page says too; 0 for none. A failed write is `out`'s.
int WriteArticlePage(const ArticlePage& page, platform::TextFile& text, PageOut& out);
// The page of an article that cannot be read, saying `why` (UTF-8, printable).
void WriteUnreadablePage(const ArticlePage& page, std::string_view why, PageOut& out);

// The page of a title image's 25 rows.
void WriteImagePage(std::string_view headingHtml, std::span<const std::uint8_t> image, bool ice,
                    PageOut& out);

// An issue's page: its title screen, each item of the menu a link to the article's page,
// and the list of all its articles below it.
struct TitlePage {
  const index::Issue& issue;
  const TitleScreen& screen;
  // The pages of articles 1 .. ArticleCount, in order.
  std::vector<std::string> articles;
  std::string whereHtml;  // the issue's place, for the page's title when it has no header
  std::string up;         // the library's page; empty for none
  bool ice = false;
};
void WriteTitlePage(const TitlePage& page, PageOut& out);

// The library's page: each issue in the order given, a link to its page (`pages[i]`, empty
// for an issue without one, which is listed with why).
void WriteLibraryPage(std::span<const library::LibraryIssue> issues,
                      std::span<const std::string> pages, std::span<const std::string> problems,
                      PageOut& out);

}  // namespace kova::authoring
