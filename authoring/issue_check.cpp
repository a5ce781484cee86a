#include "authoring/issue_check.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <set>
#include <string>

#include "authoring/issue_bytes.h"
#include "colourcodes/coded_line.h"
#include "index/index_file.h"
#include "platform/text_file.h"
#include "platform/video.h"
#include "viewer/line_store.h"
#include "viewer/page_display.h"

namespace kova::authoring {

namespace {

constexpr int ExitIoError = 74;
// The screen the checker measures against.
constexpr int Columns = platform::ScreenColumns;

class Findings {
 public:
  void Add(std::string_view file, long line, std::string_view message) {
    text_ += FindingLine(file, line, message);
  }
  void Add(std::string_view lines) { text_ += lines; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// The issue's bytes between double quotes; the finding shows them.
std::string Quoted(std::string_view bytes) { return "\"" + std::string(bytes) + "\""; }

// Opens an issue file the look-up found for reading line by line, as the reader does; a
// finding when it cannot be opened.
bool OpenIssueText(const platform::IssueSource& issue, const std::string& path,
                   platform::TextFile& file, Findings& findings) {
  const int fd = issue.Open(path);
  if (fd < 0) {
    findings.Add(path, 0, std::string("cannot be read: ") + std::strerror(errno));
    return false;
  }
  file.KeepReadErrors();
  file.Adopt(fd);
  return true;
}

// A finding when reading `file` failed; true when it did.
bool ReadFailed(const std::string& path, const platform::TextFile& file, Findings& findings) {
  if (file.ReadError() == 0) return false;
  findings.Add(path, 0, std::string("cannot be read: ") + std::strerror(file.ReadError()));
  return true;
}

std::size_t VisibleLength(std::string_view line) {
  std::size_t length = 0;
  for (const colourcodes::CodedPiece& piece : colourcodes::CodedLine(line, viewer::DefaultAttr)) {
    if (piece.kind == colourcodes::CodedPiece::Kind::Text) length += piece.text.size();
  }
  return length;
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
    if (file.LastLineCut()) {
      findings.Add(path, n, "line longer than 255 characters: the rest of it is not read");
    }
    const std::size_t visible = VisibleLength(line);
    if (visible > static_cast<std::size_t>(Columns)) {
      findings.Add(
          path, n,
          "line of " + std::to_string(visible) + " characters: the screen shows its first 80");
    }
    for (const colourcodes::CodedPiece& piece : colourcodes::CodedLine(line, viewer::DefaultAttr)) {
      if (piece.kind == colourcodes::CodedPiece::Kind::Code && !piece.wellFormed) {
        findings.Add(
            path, n,
            "ill-formed colour code " + Quoted(piece.text) + ": what follows it is black on black");
      }
    }
  } while (!file.AtEnd() && n < viewer::MaxLines);
  if (ReadFailed(path, file, findings)) return;
  if (!file.AtEnd()) {
    findings.Add(path, n + 1, "more than 10,000 lines: the lines from here on are not shown");
  }
  file.Close();
}

}  // namespace

std::string FindingLine(std::string_view file, long line, std::string_view message) {
  return Shown(file) + ":" + std::to_string(line) + ": " + Shown(message) + "\n";
}

std::string ArticleFindings(const platform::IssueSource& issue, std::string_view name, long line,
                            std::set<std::string>& checked) {
  Findings findings;
  if (name.empty()) return {};
  const platform::LookUp found = issue.Look(name);
  if (!found.There()) {
    findings.Add(index::IndexFileName, line,
                 "article file " + Quoted(name) + " " + index::WhyNotThere(found.found) + ": " +
                     std::string(index::ChoosingEndsKova));
    return findings.Text();
  }
  if (found.found == platform::Found::OtherCase) {
    findings.Add(index::IndexFileName, line,
                 "article file " + Quoted(name) + " is there only as " + Quoted(found.name) +
                     ", in another case");
  }
  if (checked.insert(found.name).second) CheckArticle(issue, found.name, findings);
  return findings.Text();
}

std::string IssueFindings(const platform::IssueSource& issue) {
  const index::IssueRead read = index::ReadIndex(issue);
  Findings findings;
  // The reader's problems as it found them, each article's own findings after the problems
  // of its line.
  std::size_t next = 0;
  auto problemsUpTo = [&](long line) {
    for (; next < read.problems.size(); ++next) {
      const index::Problem& problem = read.problems[next];
      if (problem.file == index::IndexFileName && problem.line > line) break;
      findings.Add(problem.file, problem.line, problem.text);
    }
  };
  // The one entry of an index without article lines names no file.
  const bool articleLines = std::none_of(
      read.problems.begin(), read.problems.end(),
      [](const index::Problem& p) { return p.code == index::Problem::Code::NoArticleLines; });
  std::set<std::string> checked;
  for (std::uint16_t n = 1; n <= read.issue.ArticleCount; ++n) {
    problemsUpTo(index::ArticleLine(n));
    if (articleLines) {
      findings.Add(ArticleFindings(issue, read.issue.ArticleTable[n].FileName,
                                   index::ArticleLine(n), checked));
    }
  }
  problemsUpTo(LONG_MAX);
  return findings.Text();
}

int CheckIssue(const platform::IssueSource& issue, int outFd, int errFd) {
  const std::string findings = IssueFindings(issue);
  if (!WriteAll(outFd, findings)) {
    WriteAll(errFd, std::string("kova: standard output: ") + std::strerror(errno) + "\n");
    return ExitIoError;
  }
  return findings.empty() ? 0 : 1;
}

}  // namespace kova::authoring
