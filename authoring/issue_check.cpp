#include "authoring/issue_check.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "authoring/check_report.h"
#include "authoring/issue_bytes.h"
#include "colourcodes/coded_line.h"
#include "index/index_file.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "platform/video.h"
#include "viewer/line_store.h"
#include "viewer/page_display.h"

namespace kova::authoring {

namespace {

constexpr int ExitIoError = 74;
// The screen the checker measures against.
constexpr std::size_t Columns = platform::ScreenColumns;

using Code = index::Problem::Code;

// The code of a file that is not there, by how its look-up ended.
std::string_view NotThereCode(platform::Found found) {
  switch (found) {
    case platform::Found::Outside: return "outside-issue";
    case platform::Found::NotRegular: return "not-a-file";
    default: return "missing-file";
  }
}

struct Kind {
  Severity severity;
  std::string_view code;
};

// What each of the reader's problems is to an author.
Kind KindOf(const index::Problem& problem) {
  constexpr Severity E = Severity::Error, W = Severity::Warning;
  switch (problem.code) {
    case Code::IndexNotThere:
    case Code::TitleImageNotThere: return {E, NotThereCode(problem.found)};
    case Code::IndexInOtherCase:
    case Code::TitleImageInOtherCase: return {W, "other-case"};
    case Code::IndexCannotOpen:
    case Code::IndexReadFailed:
    case Code::IndexCloseFailed:
    case Code::TitleImageCannotRead: return {E, "unreadable"};
    case Code::MenuNumberNotANumber: return {W, "menu-number"};
    case Code::MenuNumberPast16Bits: return {W, "menu-number-range"};
    case Code::MenuOffScreen: return {W, "menu-moved"};
    case Code::MenuOverMessageLine: return {W, "menu-over-welcome"};
    case Code::TitleImageShort: return {E, "image-short"};
    case Code::TitleImageLong: return {W, "image-long"};
    case Code::HeaderCut: return {W, "header-cut"};
    case Code::WelcomeMarker: return {W, "welcome-marker"};
    case Code::NoArticleLines: return {E, "no-articles"};
    case Code::TitleCut: return {W, "title-cut"};
    case Code::NoFileName: return {E, "no-file-name"};
    case Code::FileNameCut: return {W, "name-cut"};
    case Code::TooManyArticles: return {E, "too-many-articles"};
  }
  return {E, "unreadable"};
}

class Findings {
 public:
  void Add(Severity severity, std::string_view code, std::string_view file, long line,
           std::size_t column, std::string message) {
    list_.push_back({severity, code, std::string(file), line, column, std::move(message)});
  }
  void Add(std::vector<Finding> more) {
    for (Finding& f : more) list_.push_back(std::move(f));
  }
  std::vector<Finding>& List() { return list_; }

 private:
  std::vector<Finding> list_;
};

// The issue's bytes between double quotes; the finding shows them.
std::string Quoted(std::string_view bytes) { return "\"" + std::string(bytes) + "\""; }

void CannotRead(const std::string& path, int error, Findings& findings) {
  findings.Add(Severity::Error, "unreadable", path, 0, 0,
               std::string("cannot be read: ") + std::strerror(error));
}

// Opens an issue file the look-up found for reading line by line, as the reader does; a
// finding when it cannot be opened.
bool OpenIssueText(const platform::IssueSource& issue, const std::string& path,
                   platform::TextFile& file, Findings& findings) {
  const int fd = issue.Open(path);
  if (fd < 0) {
    CannotRead(path, errno, findings);
    return false;
  }
  file.KeepReadErrors();
  file.Adopt(fd);
  return true;
}

// A finding when reading `file` failed; true when it did.
bool ReadFailed(const std::string& path, const platform::TextFile& file, Findings& findings) {
  if (file.ReadError() == 0) return false;
  CannotRead(path, file.ReadError(), findings);
  return true;
}

// The characters of `line` the screen shows, and the column in the line of the first one
// past the screen's width (0 when all fit).
struct Visible {
  std::size_t length = 0;
  std::size_t pastScreen = 0;
};

Visible VisibleLength(std::string_view line) {
  Visible visible;
  for (const colourcodes::CodedPiece& piece : colourcodes::CodedLine(line, viewer::DefaultAttr)) {
    if (piece.kind != colourcodes::CodedPiece::Kind::Text) continue;
    if (visible.pastScreen == 0 && visible.length + piece.text.size() > Columns) {
      visible.pastScreen =
          static_cast<std::size_t>(piece.text.data() - line.data()) + Columns - visible.length + 1;
    }
    visible.length += piece.text.size();
  }
  return visible;
}

// One line of an article, line `n` of `path`, as the screen shows it.
void CheckArticleLine(const std::string& path, long n, std::string_view line, bool cut,
                      Findings& findings) {
  if (cut) {
    findings.Add(Severity::Error, "line-cut", path, n, platform::MaxTextLength + 1,
                 "line longer than 255 characters: the rest of it is not read");
  }
  const Visible visible = VisibleLength(line);
  if (visible.length > Columns) {
    findings.Add(
        Severity::Warning, "line-wide", path, n, visible.pastScreen,
        "line of " + std::to_string(visible.length) + " characters: the screen shows its first 80");
  }
  for (const colourcodes::CodedPiece& piece : colourcodes::CodedLine(line, viewer::DefaultAttr)) {
    if (piece.kind == colourcodes::CodedPiece::Kind::Code && !piece.wellFormed) {
      findings.Add(
          Severity::Error, "bad-colour-code", path, n,
          static_cast<std::size_t>(piece.text.data() - line.data()) + 1,
          "ill-formed colour code " + Quoted(piece.text) + ": what follows it is black on black");
    }
  }
}

// The article's lines as the viewer loads them: their length, their codes, their number.
void CheckArticle(const platform::IssueSource& issue, const std::string& path, Findings& findings) {
  platform::TextFile file;
  if (!OpenIssueText(issue, path, file, findings)) return;
  long n = 0;
  do {
    ++n;
    const platform::Text line = file.ReadLine();
    if (ReadFailed(path, file, findings)) return;
    CheckArticleLine(path, n, line, file.LastLineCut(), findings);
  } while (!file.AtEnd() && n < viewer::MaxLines);
  if (ReadFailed(path, file, findings)) return;
  if (!file.AtEnd()) {
    findings.Add(Severity::Error, "too-many-lines", path, n + 1, 0,
                 "more than 10,000 lines: the lines from here on are not shown");
  }
  file.Close();
}

}  // namespace

std::vector<Finding> ArticleFindings(const platform::IssueSource& issue, std::string_view name,
                                     long line, std::set<std::string>& checked) {
  Findings findings;
  if (name.empty()) return {};
  const platform::LookUp found = issue.Look(name);
  if (!found.There()) {
    findings.Add(Severity::Error, NotThereCode(found.found), index::IndexFileName, line, 0,
                 "article file " + Quoted(name) + " " + index::WhyNotThere(found.found) + ": " +
                     std::string(index::ChoosingEndsKova));
    return std::move(findings.List());
  }
  if (found.found == platform::Found::OtherCase) {
    findings.Add(Severity::Warning, "other-case", index::IndexFileName, line, 0,
                 "article file " + Quoted(name) + " is there only as " + Quoted(found.name) +
                     ", in another case");
  }
  if (checked.insert(found.name).second) CheckArticle(issue, found.name, findings);
  return std::move(findings.List());
}

std::vector<Finding> IssueFindings(const platform::IssueSource& issue) {
  const index::IssueRead read = index::ReadIndex(issue);
  Findings findings;
  for (const index::Problem& problem : read.problems) {
    const Kind kind = KindOf(problem);
    findings.Add(kind.severity, kind.code, problem.file, problem.line, problem.column,
                 problem.text);
  }
  // The one entry of an index without article lines names no file.
  const bool articleLines =
      std::none_of(read.problems.begin(), read.problems.end(),
                   [](const index::Problem& p) { return p.code == Code::NoArticleLines; });
  std::set<std::string> checked;
  for (std::uint16_t n = 1; articleLines && n <= read.issue.ArticleCount; ++n) {
    findings.Add(ArticleFindings(issue, read.issue.ArticleTable[n].FileName, index::ArticleLine(n),
                                 checked));
  }
  std::vector<Finding>& list = findings.List();
  std::stable_sort(list.begin(), list.end(), [](const Finding& a, const Finding& b) {
    return a.file != b.file ? a.file < b.file : a.line < b.line;
  });
  return std::move(list);
}

int CheckIssue(const platform::IssueSource& issue, const CheckOptions& options, int outFd,
               int errFd) {
  const std::vector<Finding> findings = IssueFindings(issue);
  if (!WriteAll(outFd, Report(findings, options))) {
    WriteAll(errFd, std::string("kova: standard output: ") + std::strerror(errno) + "\n");
    return ExitIoError;
  }
  return CheckFails(findings, options.strict) ? 1 : 0;
}

}  // namespace kova::authoring
