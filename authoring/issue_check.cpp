#include "authoring/issue_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "authoring/issue_bytes.h"
#include "colourcodes/coded_line.h"
#include "index/article_menu.h"
#include "index/index_file.h"
#include "platform/files.h"
#include "platform/strings.h"
#include "platform/text_file.h"
#include "platform/video.h"
#include "viewer/line_store.h"
#include "viewer/page_display.h"

namespace kova::authoring {

namespace {

using platform::CommaSemicolonSet;
using platform::SemicolonSet;

constexpr int ExitIoError = 74;
// The menu window as the menu asks for it: 61 columns, and up to 9 item rows in a frame.
constexpr int MenuWidth = 61, MenuItemRows = 9;
// An item's text fills the 59 columns between the frame's sides; so does the header.
constexpr std::size_t MenuInterior = 59;
// The screen the checker measures against.
constexpr int Columns = 80, Rows = 25;

class Findings {
 public:
  void Add(std::string_view file, long line, const std::string& message) {
    text_ += Shown(file) + ":" + std::to_string(line) + ": " + message + "\n";
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

std::string Quoted(std::string_view bytes) { return "\"" + Shown(bytes) + "\""; }

// A word of an index line trimmed, before it is cut to its field's bound.
std::string_view Word(std::size_t n, std::string_view line, std::string_view separators) {
  return platform::TrimBlanks(platform::NthWord(n, line, separators));
}

enum class Found { Exact, OtherCase, Missing, Outside, NotRegular };

struct LookUp {
  Found found;
  std::string path;  // the name opened, when found
};

bool HasParentStep(std::string_view name) {
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// Where the reader's look-up of `name` ends, and, when it fails, why.
LookUp LookUpName(std::string_view name) {
  if (const std::optional<std::string> path = platform::ResolveIssueFile(name)) {
    return {*path == name ? Found::Exact : Found::OtherCase, *path};
  }
  if (name.empty() || name.find('\0') != std::string_view::npos) return {Found::Missing, {}};
  if (name.front() == '/' || HasParentStep(name)) return {Found::Outside, {}};
  // The reader refused it; the file system, following links anywhere, tells why.
  struct stat st;
  const std::string path(name);
  if (::stat(path.c_str(), &st) == 0) {
    return {S_ISREG(st.st_mode) ? Found::Outside : Found::NotRegular, {}};
  }
  return {Found::Missing, {}};
}

// The reason a look-up failed, as it ends a message.
std::string WhyNotFound(Found found) {
  switch (found) {
    case Found::Outside: return "leads out of the issue (a path or a symbolic link outside it)";
    case Found::NotRegular: return "is not a regular file";
    default: return "is not there";
  }
}

// Opens an issue file the look-up found for reading line by line, as the reader does; a
// finding when it cannot be opened.
bool OpenIssueText(const std::string& path, platform::TextFile& file, Findings& findings) {
  const int fd = platform::OpenIssueFile(path);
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
void CheckArticle(const std::string& path, Findings& findings) {
  platform::TextFile file;
  if (!OpenIssueText(path, file, findings)) return;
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

void CheckTitleImage(std::string_view name, Findings& findings) {
  if (name.empty()) return;
  const LookUp image = LookUpName(name);
  if (image.found != Found::Exact && image.found != Found::OtherCase) {
    findings.Add(index::IndexFileName, 2,
                 "title image " + Quoted(name) + " " + WhyNotFound(image.found) +
                     ": the menu is shown without it");
    return;
  }
  if (image.found == Found::OtherCase) {
    findings.Add(index::IndexFileName, 2,
                 "title image " + Quoted(name) + " is there only as " + Quoted(image.path) +
                     ", in another case");
  }
  const int fd = platform::OpenIssueFile(image.path);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    findings.Add(image.path, 0, std::string("cannot be read: ") + std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return;
  }
  ::close(fd);
  const auto size = static_cast<long long>(st.st_size);
  const auto wanted = static_cast<long long>(platform::ScreenImageBytes);
  if (size < wanted) {
    findings.Add(image.path, 0,
                 "title image of " + std::to_string(size) +
                     " bytes, not 4000: KOVA ends with run-time error 100");
  } else if (size > wanted) {
    findings.Add(image.path, 0,
                 "title image of " + std::to_string(size) +
                     " bytes, not 4000: only the first 4000 are shown");
  }
}

// A menu number as the loader reads it: the low 16 bits, or where reading it failed.
std::int16_t MenuNumber(std::string_view word, const char* what, Findings& findings) {
  std::int32_t value = 0;
  const std::size_t failedAt = platform::ParseNumber(word, value);
  if (failedAt != 0) {
    findings.Add(
        index::IndexFileName, 1,
        std::string("the menu's ") + what +
            (word.empty() ? std::string(" is missing") : " " + Quoted(word) + " is not a number") +
            ": KOVA takes " + std::to_string(failedAt));
    return static_cast<std::int16_t>(failedAt);
  }
  const auto kept =
      static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
  if (kept != value) {
    findings.Add(index::IndexFileName, 1,
                 std::string("the menu's ") + what + " " + std::to_string(value) +
                     " does not fit 16 bits: KOVA takes " + std::to_string(kept));
  }
  return kept;
}

void CheckMenuWindow(int left, int top, int articles, Findings& findings) {
  const int height = std::min(articles, MenuItemRows) + 2;
  const int right = left + MenuWidth - 1, bottom = top + height - 1;
  const std::string size = std::to_string(MenuWidth) + " x " + std::to_string(height);
  if (left < 1 || top < 1 || right > Columns || bottom > Rows) {
    // The screen the findings speak of, whatever height this process's screen has.
    const index::WindowPlace place =
        index::PlaceWindow(left, top, MenuWidth, height, platform::TextRows);
    findings.Add(index::IndexFileName, 1,
                 "the menu window (" + size + " at column " + std::to_string(left) + ", row " +
                     std::to_string(top) + ") does not fit the 80 x 25 screen: it is moved to " +
                     "column " + std::to_string(place.left) + ", row " + std::to_string(place.top));
  } else if (bottom == Rows) {
    findings.Add(index::IndexFileName, 1,
                 "the menu window (" + size + " at row " + std::to_string(top) +
                     ") covers row 25, the message line with the welcome text");
  }
}

struct ArticleLine {
  long line;
  platform::Text text;
};

// The message line's markers in the welcome text, walked as the bar paints it: a byte above
// 128 but the shade blocks 176 to 178 is not shown, and takes the character after it to
// show in black on blue; "~" takes the character after it too, which is then no marker.
void CheckWelcomeText(std::string_view line, Findings& findings) {
  const std::string_view text = Word(1, line, SemicolonSet);
  if (text.empty()) return;
  const std::size_t start = static_cast<std::size_t>(text.data() - line.data());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '~') {
      ++i;
    } else if (c > 128 && (c < 176 || c > 178)) {
      const std::string marker = "the welcome text's byte " + std::to_string(c) + " (" +
                                 Quoted(text.substr(i, 1)) + ") at column " +
                                 std::to_string(start + i + 1) + " is a marker: it is not shown";
      if (i + 1 == text.size()) {
        findings.Add(index::IndexFileName, 4, marker + ", and there is nothing after it to mark");
      } else {
        findings.Add(
            index::IndexFileName, 4,
            marker + ", and " + Quoted(text.substr(i + 1, 1)) + " after it is black on blue");
        ++i;
      }
    }
  }
}

}  // namespace

std::string IssueFindings() {
  Findings findings;
  const LookUp index = LookUpName(index::IndexFileName);
  if (index.found != Found::Exact && index.found != Found::OtherCase) {
    findings.Add(index::IndexFileName, 0,
                 WhyNotFound(index.found) +
                     ": KOVA says the required data file could not be found and ends");
    return findings.Text();
  }
  if (index.found == Found::OtherCase) {
    findings.Add(index::IndexFileName, 0,
                 "there only as " + Quoted(index.path) + ", in another case");
  }
  // The loader's reading, step by step, without its globals or its ways of ending.
  platform::TextFile file;
  if (!OpenIssueText(index.path, file, findings)) return findings.Text();
  long linesRead = 0;
  auto next = [&]() {
    const bool present = !file.AtEnd();
    platform::Text line = file.ReadLine();
    if (present) ++linesRead;
    return line;
  };
  const platform::Text place = next();
  const platform::Text imageName =
      platform::CutText(Word(1, next(), CommaSemicolonSet), platform::MaxTextLength);
  const platform::Text header = platform::CutText(Word(1, next(), CommaSemicolonSet));
  const platform::Text welcome = next();

  // Like the loader, the table always holds at least one entry, even past the file's end.
  const bool noArticleLines = file.AtEnd();
  std::vector<ArticleLine> articles;
  for (;;) {
    articles.push_back({4 + static_cast<long>(articles.size()) + 1, next()});
    if (file.AtEnd() || articles.size() == static_cast<std::size_t>(index::MaxArticles)) break;
  }
  const bool moreArticles = !file.AtEnd();
  if (ReadFailed(index.path, file, findings)) return findings.Text();
  file.Close();

  const std::int16_t left = MenuNumber(Word(1, place, CommaSemicolonSet), "column", findings);
  const std::int16_t top = MenuNumber(Word(2, place, CommaSemicolonSet), "row", findings);
  CheckMenuWindow(left, top, static_cast<int>(articles.size()), findings);
  CheckTitleImage(imageName, findings);
  if (header.size() > MenuInterior) {
    findings.Add(index::IndexFileName, 3,
                 "menu header of " + std::to_string(header.size()) +
                     " characters: the menu shows its first 59");
  }

  CheckWelcomeText(welcome, findings);

  if (noArticleLines) {
    findings.Add(index::IndexFileName, linesRead,
                 linesRead == 0 ? std::string("the file is empty: the menu shows one empty item")
                                : "the file ends after line " + std::to_string(linesRead) +
                                      ", before any article line: the menu shows one empty item");
  }
  std::set<std::string> checked;
  for (std::size_t i = 0; i < articles.size(); ++i) {
    const ArticleLine& article = articles[i];
    const std::string number = std::to_string(i + 1);
    const std::string_view rawName = Word(1, article.text, SemicolonSet);
    const platform::Text name = platform::CutText(rawName, index::FileNameBound);
    const platform::Text title =
        platform::CutText(Word(2, article.text, SemicolonSet), index::TitleBound);
    const std::string_view rawTitle = Word(2, article.text, SemicolonSet);
    const std::size_t itemRoom = MenuInterior - number.size() - 2;
    if (rawTitle.size() > itemRoom) {
      findings.Add(index::IndexFileName, article.line,
                   "title of " + std::to_string(rawTitle.size()) +
                       " characters: the menu shows its first " +
                       std::to_string(std::min(itemRoom, title.size())));
    }
    if (noArticleLines) break;
    if (name.empty()) {
      findings.Add(index::IndexFileName, article.line,
                   "article " + number +
                       " has no file name: choosing it ends KOVA with \"I cannot find the file\"");
      continue;
    }
    if (rawName.size() > index::FileNameBound) {
      findings.Add(index::IndexFileName, article.line,
                   "file name " + Quoted(rawName) +
                       " is longer than 12 characters: KOVA looks for " + Quoted(name));
    }
    const LookUp found = LookUpName(name);
    if (found.found != Found::Exact && found.found != Found::OtherCase) {
      findings.Add(index::IndexFileName, article.line,
                   "article file " + Quoted(name) + " " + WhyNotFound(found.found) +
                       ": choosing it ends KOVA with \"I cannot find the file\"");
      continue;
    }
    if (found.found == Found::OtherCase) {
      findings.Add(index::IndexFileName, article.line,
                   "article file " + Quoted(name) + " is there only as " + Quoted(found.path) +
                       ", in another case");
    }
    if (checked.insert(found.path).second) CheckArticle(found.path, findings);
  }
  if (moreArticles) {
    findings.Add(index::IndexFileName, 4 + index::MaxArticles + 1,
                 "more than 50 articles: the lines from here on are not read");
  }
  return findings.Text();
}

int CheckIssue(int outFd, int errFd) {
  const std::string findings = IssueFindings();
  if (!WriteAll(outFd, findings)) {
    WriteAll(errFd, std::string("kova: standard output: ") + std::strerror(errno) + "\n");
    return ExitIoError;
  }
  return findings.empty() ? 0 : 1;
}

}  // namespace kova::authoring
