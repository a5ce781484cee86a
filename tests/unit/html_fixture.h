// Reading back what the HTML export wrote: a page in memory, its screen rows as text, and
// whether every tag in it is one the writer writes.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/html_cells.h"
#include "authoring/html_page.h"
#include "platform/cp437.h"

namespace kova::testing {

// What a descriptor holds, from its start.
inline std::string ContentsOf(int fd) {
  std::string bytes;
  char chunk[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
    if (n <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
    at += n;
  }
  return bytes;
}

// A page written into memory.
class MemoryPage {
 public:
  MemoryPage() : fd_(::memfd_create("page", MFD_CLOEXEC)), out_(fd_) {}
  MemoryPage(const MemoryPage&) = delete;
  MemoryPage& operator=(const MemoryPage&) = delete;
  ~MemoryPage() { ::close(fd_); }
  authoring::PageOut& Out() { return out_; }
  std::string Text() {
    out_.Flush(true);
    return ContentsOf(fd_);
  }

 private:
  int fd_;
  authoring::PageOut out_;
};

// HTML text with its tags taken out and its character references read.
inline std::string TextOf(std::string_view html) {
  std::string text;
  for (std::size_t i = 0; i < html.size(); ++i) {
    if (html[i] == '<') {
      i = html.find('>', i);
      if (i == std::string_view::npos) break;
      continue;
    }
    if (html[i] == '&') {
      static constexpr std::pair<std::string_view, char> References[] = {
          {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
      bool read = false;
      for (const auto& [reference, c] : References) {
        if (html.substr(i).starts_with(reference)) {
          text += c;
          i += reference.size() - 1;
          read = true;
          break;
        }
      }
      if (read) continue;
    }
    text += html[i];
  }
  return text;
}

// The text of each row of the page's screen.
inline std::vector<std::string> ScreenRows(std::string_view page) {
  std::vector<std::string> rows;
  const std::size_t start = page.find("<main class=\"screen\">");
  const std::size_t end = page.find("</main>", start);
  if (start == std::string_view::npos || end == std::string_view::npos) return rows;
  for (std::size_t at = page.find("<div>", start); at < end; at = page.find("<div>", at + 1)) {
    const std::size_t close = page.find("</div>", at);
    rows.push_back(TextOf(page.substr(at, close - at)));
  }
  return rows;
}

// The glyphs of a row's cells, as the page's text has them.
inline std::string Glyphs(const authoring::RowCells& cells) {
  std::string glyphs;
  for (const authoring::Cell& cell : cells) platform::AppendGlyphUtf8(glyphs, cell.ch);
  return glyphs;
}

// Empty when every "<" of the page opens or closes a tag the writer writes; else the page
// from the first that does not.
inline std::string ForeignTag(std::string_view page) {
  static constexpr std::string_view Tags[] = {
      "!DOCTYPE", "html", "head", "meta", "title",  "style", "body",   "header", "h1", "h2", "nav",
      "a",        "span", "main", "div",  "footer", "p",     "script", "ol",     "ul", "li"};
  for (std::size_t at = page.find('<'); at != std::string_view::npos; at = page.find('<', at + 1)) {
    std::size_t from = at + 1;
    if (from < page.size() && page[from] == '/') ++from;
    const std::size_t to = page.find_first_of(" >", from);
    const std::string_view name = page.substr(from, to - from);
    if (std::find(std::begin(Tags), std::end(Tags), name) == std::end(Tags))
      return std::string(page.substr(at, 60));
  }
  return {};
}

inline std::size_t Count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

}  // namespace kova::testing
