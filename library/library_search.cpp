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

// How common a folded byte is in articles, roughly: the letters of English text by their
// frequency, with the "@" and the "X" of every colour code among the commonest, and any
// byte not listed rarer than all. Only the speed of a search depends on it.
std::size_t Rarity(std::uint8_t folded) {
  static constexpr std::string_view CommonestFirst = " etaoinsrhx@ldcumfpgwybv.,-k0123456789jqz";
  return std::min(CommonestFirst.find(static_cast<char>(folded)), CommonestFirst.size());
}

FoldedText::FoldedText(std::string_view text) {
  for (std::size_t b = 0; b < fold_.size(); ++b) {
    fold_[b] = platform::FoldCase(static_cast<std::uint8_t>(b));
  }
  folded_.reserve(text.size());
  for (char c : text) folded_.push_back(static_cast<char>(fold_[platform::Byte(c)]));
  if (folded_.empty()) return;
  // The rarest character of the text is the one looked for: the fewer places it is found,
  // the fewer the text is compared at.
  for (std::size_t i = 1; i < folded_.size(); ++i) {
    if (Rarity(platform::Byte(folded_[i])) > Rarity(platform::Byte(folded_[anchorAt_]))) {
      anchorAt_ = i;
    }
  }
  anchor_ = anchorOther_ = folded_[anchorAt_];
  for (std::size_t b = 0; b < fold_.size(); ++b) {
    if (fold_[b] == platform::Byte(anchor_) && b != platform::Byte(anchor_)) {
      anchorOther_ = static_cast<char>(b);
    }
  }
}

std::size_t FoldedText::FindIn(std::string_view line, std::size_t from) const {
  const std::size_t length = folded_.size();
  if (length == 0 || line.size() < length || from > line.size() - length) {
    return std::string_view::npos;
  }
  // The anchor of a start from `from` to the last one that leaves room for the text is in
  // [low, high); it is found by memchr in each of its cases, the text compared folded there.
  const char* const begin = line.data();
  const char* const low = begin + from + anchorAt_;
  const char* const high = begin + (line.size() - length) + anchorAt_ + 1;
  const char* next = Next(low, high, anchor_);
  const char* nextOther = anchor_ == anchorOther_ ? high : Next(low, high, anchorOther_);
  for (;;) {
    const char* at = std::min(next, nextOther);
    if (at == high) return std::string_view::npos;
    const char* const start = at - anchorAt_;
    std::size_t i = 0;
    while (i < length && fold_[platform::Byte(start[i])] == platform::Byte(folded_[i])) ++i;
    if (i == length) return static_cast<std::size_t>(start - begin);
    if (at == next) {
      next = Next(at + 1, high, anchor_);
    } else {
      nextOther = Next(at + 1, high, anchorOther_);
    }
  }
}

bool FoldedText::MayBeIn(std::string_view line) const {
  if (folded_.empty()) return false;
  const char* const end = line.data() + line.size();
  return Next(line.data(), end, anchor_) != end ||
         (anchor_ != anchorOther_ && Next(line.data(), end, anchorOther_) != end);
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
    // Taking the codes out only takes bytes away, so a coded line without the text's rarest
    // character need not be walked: most coded lines are passed over so.
    if (std::memchr(stored_, '@', length) != nullptr) {
      shown = text_.MayBeIn(stored) ? ShownText(stored, shown_) : std::string_view();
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
