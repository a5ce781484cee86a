// The search of every article of every issue of a library for a text, ignoring case. It
// runs in slices, so that a screen can show what was found and read its keys in between
// without a thread, and it keeps one article's line at a time, so its memory does not grow
// with the library: the hits go to the caller as they are found, and the caller keeps them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/library_issue.h"
#include "platform/issue_source.h"
#include "platform/text.h"
#include "platform/text_file.h"

namespace kova::library {

// A search text folded once (platform::FoldCase), and its search in a line.
class FoldedText {
 public:
  explicit FoldedText(std::string_view text);

  // Where the text first occurs in `line` at or after `from`, ignoring case; npos when it
  // does not. The empty text occurs nowhere, as in the viewer's search.
  std::size_t FindIn(std::string_view line, std::size_t from = 0) const;
  // False when `line` lacks one of the text's characters in both cases (the one FindIn
  // looks for first): then it holds the text neither as it is nor with bytes taken out.
  bool MayBeIn(std::string_view line) const;
  std::size_t Length() const { return folded_.size(); }

 private:
  std::array<std::uint8_t, 256> fold_{};
  std::string folded_;
  // The text's character that is likely rarest in articles, where it stands in the text,
  // and the two bytes that fold to it (the same one twice when it has no pair).
  std::size_t anchorAt_ = 0;
  char anchor_ = 0;
  char anchorOther_ = 0;
};

// One line that holds the text. The views are the search's own and last only for the call
// that hands them over: a caller that keeps the line copies it.
struct SearchHit {
  std::size_t Issue = 0;    // in the list searched, from 0
  int Article = 0;          // from 1 to the issue's ArticleCount
  long Line = 0;            // from 1 to viewer::MaxLines
  std::string_view Stored;  // the line as the article holds it, codes and all
  std::string_view Shown;   // the line as a page row shows it: its "@X" codes taken out
  std::size_t Column = 0;   // where the first occurrence starts in Shown, from 0
  std::size_t Length = 0;   // its length there
};

// An issue or an article the search could not read; the rest is still searched.
struct SearchSkip {
  std::size_t Issue = 0;
  int Article = 0;      // 0 for the issue as a whole
  platform::Text Name;  // the article's file name as the index gives it; empty for an issue
  std::string Why;      // in the checker's words; a broken issue's Broken
};

struct SearchProgress {
  std::size_t IssuesDone = 0;  // searched to the end, or passed over
  std::size_t IssuesTotal = 0;
  std::size_t Hits = 0;     // lines handed to the hit callback
  std::size_t Broken = 0;   // issues passed over as broken
  std::size_t Skipped = 0;  // other issues and articles that could not be read
};

// Searches `issues` in order, each article of an issue in menu order (an article file two
// entries name is searched once, for the first), each article's lines through the viewer's
// line rules: a line ends at CR, keeps 255 characters, 0x1A ends the text, and only the
// first viewer::MaxLines lines count. A line holds the text when its shown form does,
// ignoring case by platform::FoldCase. A broken issue is passed over, and so is an issue
// that does not open or an article that cannot be opened or read: each goes to the skip
// callback, and the rest is still searched.
//
//   LibrarySearch search(issues, text, onHit, onSkip);
//   while (search.Step(20000)) { show search.Progress(); read a key; maybe search.Stop(); }
class LibrarySearch {
 public:
  // Gets each hit as it is found; false stops the search there, the hits so far kept.
  using HitSink = std::function<bool(const SearchHit&)>;
  using SkipSink = std::function<void(const SearchSkip&)>;

  // `issues` must outlive the search.
  LibrarySearch(std::span<const LibraryIssue> issues, std::string_view text, HitSink onHit,
                SkipSink onSkip = {});
  LibrarySearch(const LibrarySearch&) = delete;
  LibrarySearch& operator=(const LibrarySearch&) = delete;
  ~LibrarySearch();

  // Searches on for about `budget` lines (an open of an issue or an article counts as one),
  // then returns, keeping its place; false once the search is over.
  bool Step(std::size_t budget);
  // Searches to the end, or until the hit callback stops it.
  void Run();
  // Ends the search where it stands (the screen's Escape between slices).
  void Stop();
  bool Done() const { return done_; }
  const SearchProgress& Progress() const { return progress_; }

 private:
  // The steps of the walk, each one unit of the budget: open the next issue, or the next
  // article of the one open, or end the issue; search the next line of the article open.
  void OpenNext();
  void SearchLine();
  void EndArticle();
  void EndIssue();
  void Skip(int article, std::string_view name, std::string why);

  std::span<const LibraryIssue> issues_;
  FoldedText text_;
  HitSink onHit_;
  SkipSink onSkip_;
  SearchProgress progress_;
  bool done_ = false;

  // Where the search stands: the issue, its source while open, the article after the one
  // read last, the names of the files searched in this issue, and the article being read.
  std::size_t issue_ = 0;
  std::unique_ptr<platform::IssueSource> source_;
  int article_ = 0;
  std::vector<std::string> searched_;
  bool reading_ = false;
  long line_ = 0;
  platform::TextFile file_;
  char stored_[platform::MaxTextLength];
  char shown_[platform::MaxTextLength];
};

}  // namespace kova::library
