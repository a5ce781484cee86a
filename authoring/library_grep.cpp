#include "authoring/library_grep.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "authoring/issue_bytes.h"
#include "authoring/text_export.h"
#include "library/library_search.h"
#include "platform/cp437.h"
#include "platform/text.h"

namespace kova::authoring {

namespace {

constexpr int ExitFound = 0;
constexpr int ExitNoneFound = 1;
constexpr int ExitNotSearched = 66;  // an issue or an article that could not be read
constexpr int ExitIoError = 74;      // output that cannot be written

// The search's slice between two writes of what it found, and the most it holds unwritten
// within one.
constexpr std::size_t SliceLines = 1 << 14;
constexpr std::size_t FlushAt = 1 << 16;

// The length of the character at the front of `bytes` when it is well-formed UTF-8 (the
// shortest form, no surrogate) and not a control character; 0 when it is not.
std::size_t PrintableUtf8(std::string_view bytes) {
  const unsigned char lead = platform::Byte(bytes.front());
  if (lead >= 0x20 && lead < 0x7F) return 1;
  std::size_t length = 0;
  char32_t u = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, u = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, u = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, u = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = platform::Byte(bytes[i]);
    if ((next & 0xC0u) != 0x80u) return 0;
    u = u << 6 | (next & 0x3Fu);
  }
  const bool control = u >= 0x80 && u < 0xA0;
  const bool surrogate = u >= 0xD800 && u <= 0xDFFF;
  if (u < least || u > 0x10FFFF || control || surrogate) return 0;
  return length;
}

std::string ShownPath(std::string_view path) {
  std::string out;
  while (!path.empty()) {
    const std::size_t length = PrintableUtf8(path);
    if (length == 0) {
      platform::AppendGlyphUtf8(out, platform::Byte(path.front()));
      path.remove_prefix(1);
    } else {
      out += path.substr(0, length);
      path.remove_prefix(length);
    }
  }
  return out;
}

// Holds what the search finds until a slice ends or enough is held, and keeps the first
// failure to write it.
class HitWriter {
 public:
  explicit HitWriter(int fd) : fd_(fd) {}

  bool Add(std::string_view text) {
    if (error_ != 0) return false;
    held_ += text;
    return held_.size() < FlushAt || Flush();
  }
  bool Flush() {
    if (error_ != 0) return false;
    if (!held_.empty() && !WriteAll(fd_, held_)) {
      error_ = errno;
      return false;
    }
    held_.clear();
    return true;
  }
  int Error() const { return error_; }

 private:
  int fd_;
  std::string held_;
  int error_ = 0;
};

}  // namespace

std::string ArticlePlace(std::string_view where, std::string_view fileName) {
  std::string place = ShownPath(where);
  if (!fileName.empty()) place += "/" + Shown(fileName);
  return place;
}

int SearchLibrary(std::span<const library::LibraryIssue> issues, std::string_view text, int outFd,
                  int errFd) {
  HitWriter out(outFd);
  // The place of the article the last hit was in: its hits come one after another.
  std::size_t placeIssue = issues.size();
  int placeArticle = 0;
  std::string place;
  auto onHit = [&](const library::SearchHit& hit) {
    if (hit.Issue != placeIssue || hit.Article != placeArticle) {
      const library::LibraryIssue& issue = issues[hit.Issue];
      placeIssue = hit.Issue;
      placeArticle = hit.Article;
      place = ArticlePlace(
          issue.Where,
          issue.Read.issue.ArticleTable[static_cast<std::size_t>(hit.Article)].FileName);
    }
    out.Add(place);
    out.Add(":" + std::to_string(hit.Line) + ": ");
    return out.Add(ExportLine(hit.Stored, ExportStyle::Text));
  };
  auto onSkip = [&](const library::SearchSkip& skip) {
    // The lines found before it go first, so that the two streams keep their order.
    out.Flush();
    WriteAll(errFd, "kova: " + ArticlePlace(issues[skip.Issue].Where, skip.Name) + ": " +
                        Shown(skip.Why) + "\n");
  };
  library::LibrarySearch search(issues, text, onHit, onSkip);
  while (search.Step(SliceLines) && out.Flush()) {
  }
  if (!out.Flush()) {
    WriteAll(errFd, std::string("kova: standard output: ") + std::strerror(out.Error()) + "\n");
    return ExitIoError;
  }
  const library::SearchProgress& progress = search.Progress();
  if (progress.Broken + progress.Skipped > 0) return ExitNotSearched;
  return progress.Hits > 0 ? ExitFound : ExitNoneFound;
}

}  // namespace kova::authoring
