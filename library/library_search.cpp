#include "library/library_search.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "colourcodes/coded_line.h"
#include "index/index_file.h"
#include "platform/strings.h"
#include "viewer/line_store.h"

namespace kova::library {

namespace {

// Where `byte` next occurs in [from, end), or `end`.
const char* Next(const char* from, const char* end, char byte) {
  const void* at = std::memchr(from, byte, static_cast<std::size_t>(end - from));
  return at == nullptr ? end : static_cast<const char*>(at);
}

// `stored` as a page row shows it, its codes taken out, written into `shown`; the page
// paints the same text pieces.
std::string_view ShownText(std::string_view stored,
                           std::span<char, platform::MaxTextLength> shown) {
  std::size_t length = 0;
  for (const colourcodes::CodedPiece& piece : colourcodes::CodedLine(stored, 0)) {
    if (piece.kind != colourcodes::CodedPiece::Kind::Text) continue;
    std::memcpy(shown.data() + length, piece.text.data(), piece.text.size());
    length += piece.text.size();
  }
  return {shown.data(), length};
}

std::string CannotRead(int error) { return std::string("cannot be read: ") + std::strerror(error); }

}  // namespace

FoldedText::FoldedText(std::string_view text) {
  for (int b = 0; b < 256; ++b)
    fold_[static_cast<std::size_t>(b)] = platform::FoldCase(static_cast<std::uint8_t>(b));
  folded_.reserve(text.size());
  for (char c : text) folded_.push_back(static_cast<char>(fold_[platform::Byte(c)]));
  if (folded_.empty()) return;
  first_ = firstOther_ = folded_.front();
  for (int b = 0; b < 256; ++b) {
    if (fold_[static_cast<std::size_t>(b)] == platform::Byte(first_) &&
        b != platform::Byte(first_)) {
      firstOther_ = static_cast<char>(b);
    }
  }
}

std::size_t FoldedText::FindIn(std::string_view line, std::size_t from) const {
  const std::size_t length = folded_.size();
  if (length == 0 || line.size() < length || from > line.size() - length) {
    return std::string_view::npos;
  }
  // The text can start no later than `end` - 1. The first byte is found by memchr in each
  // of its cases; the rest is compared folded.
  const char* const begin = line.data();
  const char* const end = begin + (line.size() - length + 1);
  const char* nextFirst = Next(begin + from, end, first_);
  const char* nextOther = first_ == firstOther_ ? end : Next(begin + from, end, firstOther_);
  for (;;) {
    const char* at = std::min(nextFirst, nextOther);
    if (at == end) return std::string_view::npos;
    std::size_t i = 1;
    while (i < length && fold_[platform::Byte(at[i])] == platform::Byte(folded_[i])) ++i;
    if (i == length) return static_cast<std::size_t>(at - begin);
    if (at == nextFirst) {
      nextFirst = Next(at + 1, end, first_);
    } else {
      nextOther = Next(at + 1, end, firstOther_);
    }
  }
}

bool FoldedText::FirstIn(std::string_view line) const {
  if (folded_.empty()) return false;
  const char* const end = line.data() + line.size();
  return Next(line.data(), end, first_) != end ||
         (first_ != firstOther_ && Next(line.data(), end, firstOther_) != end);
}

LibrarySearch::LibrarySearch(std::span<const LibraryIssue> issues, std::string_view text,
                             HitSink onHit, SkipSink onSkip)
    : issues_(issues), text_(text), onHit_(std::move(onHit)), onSkip_(std::move(onSkip)) {
  progress_.IssuesTotal = issues_.size();
  file_.KeepReadErrors();
  // The empty text is in no line, so no issue needs opening for it.
  if (text.empty()) progress_.IssuesDone = issues_.size();
  done_ = text.empty() || issues_.empty();
}

LibrarySearch::~LibrarySearch() = default;

bool LibrarySearch::Step(std::size_t budget) {
  for (std::size_t spent = 0; !done_ && spent < budget; ++spent) {
    if (reading_) {
      SearchLine();
    } else {
      OpenNext();
    }
  }
  return !done_;
}

void LibrarySearch::Run() { Step(std::numeric_limits<std::size_t>::max()); }

void LibrarySearch::Stop() {
  if (reading_) file_.Close();
  reading_ = false;
  source_.reset();
  done_ = true;
}

void LibrarySearch::OpenNext() {
  const LibraryIssue& issue = issues_[issue_];
  if (!source_) {
    if (!issue.Readable()) {
      ++progress_.Broken;
      if (onSkip_) onSkip_({issue_, 0, {}, issue.Broken});
      EndIssue();
      return;
    }
    std::string why;
    if (issue.Open) source_ = issue.Open(why);
    if (!source_) {
      Skip(0, {}, why.empty() ? std::string("cannot be opened") : why);
      EndIssue();
      return;
    }
    article_ = 0;
    searched_.clear();
    return;
  }
  const index::Issue& menu = issue.Read.issue;
  if (article_ >= std::min<int>(menu.ArticleCount, index::MaxArticles)) {
    EndIssue();
    return;
  }
  ++article_;
  const platform::Text& name = menu.ArticleTable[static_cast<std::size_t>(article_)].FileName;
  if (name.empty()) {
    Skip(article_, name, "article " + std::to_string(article_) + " has no file name");
    return;
  }
  const platform::LookUp found = source_->Look(name);
  if (!found.There()) {
    Skip(article_, name, index::WhyNotThere(found.found));
    return;
  }
  // Two entries may name one file; its lines are found once, under the first.
  if (std::find(searched_.begin(), searched_.end(), found.name) != searched_.end()) return;
  searched_.push_back(found.name);
  if (!file_.Open(*source_, found.name)) {
    Skip(article_, name, CannotRead(errno));
    return;
  }
  reading_ = true;
  line_ = 0;
}

void LibrarySearch::SearchLine() {
  ++line_;
  const std::size_t length = file_.ReadLineInto(stored_);
  // The line a read error cut short is not searched.
  if (file_.ReadError() == 0 && length >= text_.Length()) {
    const std::string_view stored(stored_, length);
    std::string_view shown = stored;
    // Taking the codes out only takes bytes away, so a coded line without the text's first
    // byte need not be walked: most coded lines are passed over so.
    if (std::memchr(stored_, '@', length) != nullptr) {
      shown = text_.FirstIn(stored) ? ShownText(stored, shown_) : std::string_view();
    }
    const std::size_t at = text_.FindIn(shown);
    if (at != std::string_view::npos) {
      ++progress_.Hits;
      const SearchHit hit{issue_, article_, line_, stored, shown, at, text_.Length()};
      if (!onHit_(hit)) Stop();
      if (done_) return;
    }
  }
  if (file_.ReadError() != 0 || file_.AtEnd() || line_ >= viewer::MaxLines) EndArticle();
}

void LibrarySearch::EndArticle() {
  file_.Close();
  reading_ = false;
  if (file_.ReadError() != 0) {
    const index::Issue& menu = issues_[issue_].Read.issue;
    Skip(article_, menu.ArticleTable[static_cast<std::size_t>(article_)].FileName,
         CannotRead(file_.ReadError()));
  }
}

void LibrarySearch::EndIssue() {
  source_.reset();
  searched_.clear();
  article_ = 0;
  ++issue_;
  ++progress_.IssuesDone;
  if (issue_ >= issues_.size()) done_ = true;
}

void LibrarySearch::Skip(int article, std::string_view name, std::string why) {
  ++progress_.Skipped;
  if (onSkip_) onSkip_({issue_, article, platform::Text(name), std::move(why)});
}

}  // namespace kova::library
