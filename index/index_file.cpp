#include "index/index_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "index/article_menu.h"
#include "platform/process_end.h"
#include "platform/strings.h"
#include "platform/text_file.h"
#include "platform/video.h"
#include "session/message_line.h"
#include "session/screen_images.h"
#include "session/session.h"

namespace kova::index {

namespace {

using Code = Problem::Code;
using platform::CommaSemicolonSet;
using platform::Found;
using platform::SemicolonSet;

// The one LoadIndex was given; none before.

std::string Quoted(std::string_view bytes) { return "\"" + std::string(bytes) + "\""; }

// A word of an index line, trimmed, before its field's bound cuts it.
std::string_view Word(std::size_t n, std::string_view line, std::string_view separators) {
  return platform::TrimBlanks(platform::NthWord(n, line, separators));
}

// A problem on `line` of the index.
void Add(std::vector<Problem>& problems, Code code, long line, std::string text,
         std::size_t column = 0) {
  problems.push_back({code, IndexFileName, line, column, 0, std::move(text)});
}

// The column, from 1, at which `part` (a view into `line`) starts, plus `past`; 0 for a
// part the line does not have.
std::size_t ColumnIn(std::string_view line, std::string_view part, std::size_t past = 0) {
  if (part.data() == nullptr) return 0;
  return static_cast<std::size_t>(part.data() - line.data()) + 1 + past;
}

// A problem of a whole file, named as the issue holds it, and the error that caused it.
void AddForFile(std::vector<Problem>& problems, Code code, const std::string& file,
                std::string text, int error = 0) {
  problems.push_back({code, file, 0, 0, error, std::move(text)});
}

std::string CannotRead(int error) { return std::string("cannot be read: ") + std::strerror(error); }

// The index's lines as the reader takes them: the settings, empty where the file lacks
// them, and the article lines, at least one and at most 50.
struct IndexLines {
  platform::Text settings[SettingLines];
  std::vector<platform::Text> articles;
  long linesRead = 0;           // lines the file has, up to the last one taken
  bool noArticleLines = false;  // the file ends before the first article line
  bool moreArticles = false;    // lines follow the 50th article's
};

// Looks the index up and reads its lines; nothing, with its problem, when it is not there
// or cannot be read.
std::optional<IndexLines> ReadLines(const platform::IssueSource& issue,
                                    std::vector<Problem>& problems) {
  const platform::LookUp index = issue.Look(IndexFileName);
  if (!index.There()) {
    Add(problems, Code::IndexNotThere, 0,
        WhyNotThere(index.found) +
            ": KOVA says the required data file could not be found and ends");
    problems.back().found = index.found;
    return std::nullopt;
  }
  if (index.found == Found::OtherCase) {
    Add(problems, Code::IndexInOtherCase, 0,
        "there only as " + Quoted(index.name) + ", in another case");
  }
  platform::TextFile file;
  file.KeepReadErrors();
  if (!file.Open(issue, index.name)) {
    AddForFile(problems, Code::IndexCannotOpen, index.name, CannotRead(errno), errno);
    return std::nullopt;
  }
  IndexLines lines;
  // Reading past the end gives an empty line, which the file does not have.
  auto next = [&] {
    if (!file.AtEnd()) ++lines.linesRead;
    return file.ReadLine();
  };
  for (platform::Text& setting : lines.settings) setting = next();
  // An entry is stored before the end test, so there is always at least one.
  lines.noArticleLines = file.AtEnd();
  do {
    lines.articles.push_back(next());
  } while (!file.AtEnd() && lines.articles.size() < static_cast<std::size_t>(MaxArticles));
  lines.moreArticles = !file.AtEnd();
  if (file.ReadError() != 0) {
    AddForFile(problems, Code::IndexReadFailed, index.name, CannotRead(file.ReadError()),
               file.ReadError());
    return std::nullopt;
  }
  file.Close();
  if (file.ReadError() != 0) {
    AddForFile(problems, Code::IndexCloseFailed, index.name, CannotRead(file.ReadError()),
               file.ReadError());
    return std::nullopt;
  }
  return lines;
}

// A number of line 1, the word `n` of `line`: the low 16 bits of its value, or the position
// where reading it failed.
std::int16_t MenuNumber(std::string_view line, std::size_t n, const char* what,
                        std::vector<Problem>& problems) {
  const std::string_view word = Word(n, line, CommaSemicolonSet);
  std::int32_t value = 0;
  const std::size_t failedAt = platform::ParseNumber(word, value);
  if (failedAt != 0) {
    Add(problems, Code::MenuNumberNotANumber, 1,
        std::string("the menu's ") + what +
            (word.empty() ? std::string(" is missing") : " " + Quoted(word) + " is not a number") +
            ": KOVA takes " + std::to_string(failedAt),
        word.empty() ? 0 : ColumnIn(line, word, failedAt - 1));
    return static_cast<std::int16_t>(failedAt);
  }
  const auto kept =
      static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
  if (kept != value) {
    Add(problems, Code::MenuNumberPast16Bits, 1,
        std::string("the menu's ") + what + " " + std::to_string(value) +
            " does not fit 16 bits: KOVA takes " + std::to_string(kept),
        ColumnIn(line, word));
  }
  return kept;
}

void ReadMenuPlace(std::string_view line, Issue& issue, std::vector<Problem>& problems) {
  issue.MenuLeft = MenuNumber(line, 1, "column", problems);
  issue.MenuTop = MenuNumber(line, 2, "row", problems);
}

// Where the menu's window, of as many items as there are articles, lands on the 80 x 25
// screen, whatever height this process's screen has.
void CheckMenuWindow(const Issue& issue, std::size_t articles, std::vector<Problem>& problems) {
  constexpr int Columns = platform::ScreenColumns, Rows = platform::TextRows;
  const int left = issue.MenuLeft, top = issue.MenuTop;
  const int height = MenuWindowHeight(static_cast<int>(articles));
  const int right = left + MenuWidth - 1, bottom = top + height - 1;
  const std::string size = std::to_string(MenuWidth) + " x " + std::to_string(height);
  if (left < 1 || top < 1 || right > Columns || bottom > Rows) {
    const WindowPlace place = PlaceWindow(left, top, MenuWidth, height, Rows);
    Add(problems, Code::MenuOffScreen, 1,
        "the menu window (" + size + " at column " + std::to_string(left) + ", row " +
            std::to_string(top) + ") does not fit the 80 x 25 screen: it is moved to " + "column " +
            std::to_string(place.left) + ", row " + std::to_string(place.top));
  } else if (bottom == Rows) {
    Add(problems, Code::MenuOverMessageLine, 1,
        "the menu window (" + size + " at row " + std::to_string(top) +
            ") covers row 25, the message line with the welcome text");
  }
}

// The title image's name, and what the load will find under it.
void ReadTitleImage(const platform::IssueSource& source, std::string_view line, Issue& issue,
                    std::vector<Problem>& problems) {
  issue.TitleImageName = platform::CutText(Word(1, line, CommaSemicolonSet));
  const std::string_view name = issue.TitleImageName;
  if (name.empty()) return;
  const platform::LookUp image = source.Look(name);
  if (!image.There()) {
    Add(problems, Code::TitleImageNotThere, 2,
        "title image " + Quoted(name) + " " + WhyNotThere(image.found) +
            ": the menu is shown without it");
    problems.back().found = image.found;
    return;
  }
  if (image.found == Found::OtherCase) {
    Add(problems, Code::TitleImageInOtherCase, 2,
        "title image " + Quoted(name) + " is there only as " + Quoted(image.name) +
            ", in another case");
  }
  const long long size = source.Size(image.name);
  if (size < 0) {
    AddForFile(problems, Code::TitleImageCannotRead, image.name, CannotRead(errno), errno);
    return;
  }
  const auto wanted = static_cast<long long>(platform::ScreenImageBytes);
  if (size < wanted) {
    AddForFile(problems, Code::TitleImageShort, image.name,
               "title image of " + std::to_string(size) +
                   " bytes, not 4000: KOVA ends with run-time error 100");
  } else if (size > wanted) {
    AddForFile(problems, Code::TitleImageLong, image.name,
               "title image of " + std::to_string(size) +
                   " bytes, not 4000: only the first 4000 are shown");
  }
}

void ReadHeader(std::string_view line, Issue& issue, std::vector<Problem>& problems) {
  const std::string_view header = Word(1, line, CommaSemicolonSet);
  issue.MenuHeader = platform::CutText(header);
  if (issue.MenuHeader.size() > MenuInterior) {
    Add(problems, Code::HeaderCut, 3,
        "menu header of " + std::to_string(issue.MenuHeader.size()) +
            " characters: the menu shows its first " + std::to_string(MenuInterior),
        ColumnIn(line, header, MenuInterior));
  }
}

// The welcome text, and its markers walked as the message line paints them.
void ReadWelcome(std::string_view line, Issue& issue, std::vector<Problem>& problems) {
  const std::string_view text = Word(1, line, SemicolonSet);
  issue.WelcomeText = platform::CutText(text);
  const std::size_t start = static_cast<std::size_t>(text.data() - line.data());
  session::WalkMarkup(text, [&](const session::MarkupPiece& piece) {
    if (piece.kind != session::MarkupPiece::Kind::Marker) return true;
    const std::size_t i = piece.at;
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t column = start + i + 1;
    const std::string marker = "the welcome text's byte " + std::to_string(c) + " (" +
                               Quoted(text.substr(i, 1)) + ") at column " + std::to_string(column) +
                               " is a marker: it is not shown";
    if (piece.showsNext) {
      Add(problems, Code::WelcomeMarker, 4,
          marker + ", and " + Quoted(text.substr(i + 1, 1)) + " after it is black on blue", column);
    } else {
      Add(problems, Code::WelcomeMarker, 4, marker + ", and there is nothing after it to mark",
          column);
    }
    return true;
  });
}

void ReadArticles(const IndexLines& lines, Issue& issue, std::vector<Problem>& problems) {
  if (lines.noArticleLines) {
    Add(problems, Code::NoArticleLines, lines.linesRead,
        lines.linesRead == 0 ? std::string("the file is empty: the menu shows one empty item")
                             : "the file ends after line " + std::to_string(lines.linesRead) +
                                   ", before any article line: the menu shows one empty item");
  }
  for (std::size_t i = 0; i < lines.articles.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    const std::string_view name = Word(1, lines.articles[i], SemicolonSet);
    const std::string_view title = Word(2, lines.articles[i], SemicolonSet);
    ArticleEntry& entry = issue.ArticleTable[static_cast<std::size_t>(n)];
    entry.FileName = platform::CutText(name, FileNameBound);
    entry.Title = platform::CutText(title, TitleBound);
    const std::size_t itemRoom = ItemTitleRoom(static_cast<std::uint16_t>(n));
    if (title.size() > itemRoom) {
      const std::size_t shown = std::min(itemRoom, entry.Title.size());
      Add(problems, Code::TitleCut, ArticleLine(n),
          "title of " + std::to_string(title.size()) + " characters: the menu shows its first " +
              std::to_string(shown),
          ColumnIn(lines.articles[i], title, shown));
    }
    // The one entry of a file without article lines is no line of it.
    if (lines.noArticleLines) continue;
    if (name.empty()) {
      Add(problems, Code::NoFileName, ArticleLine(n),
          "article " + std::to_string(n) + " has no file name: " + std::string(ChoosingEndsKova));
    } else if (name.size() > FileNameBound) {
      Add(problems, Code::FileNameCut, ArticleLine(n),
          "file name " + Quoted(name) + " is longer than " + std::to_string(FileNameBound) +
              " characters: KOVA looks for " + Quoted(entry.FileName),
          ColumnIn(lines.articles[i], name, FileNameBound));
    }
  }
  issue.ArticleCount = static_cast<std::uint16_t>(lines.articles.size());
  if (lines.moreArticles) {
    Add(problems, Code::TooManyArticles, ArticleLine(MaxArticles + 1),
        "more than " + std::to_string(MaxArticles) +
            " articles: the lines from here on are not read");
  }
}

[[noreturn]] void MissingIndex() {
  platform::WriteConsole(
      "The required data file, KOVA.DAT, could not be found.\n"
      "Make sure that it was included in the distribution archive,\n"
      "and that it is in the same directory as this EXE.\n");
  platform::EndProcess(5);
}

}  // namespace

std::string WhyNotThere(Found found) {
  switch (found) {
    case Found::Outside: return "leads out of the issue (a path or a symbolic link outside it)";
    case Found::NotRegular: return "is not a regular file";
    default: return "is not there";
  }
}

IssueRead ReadIndex(const platform::IssueSource& issue) {
  IssueRead read;
  const std::optional<IndexLines> lines = ReadLines(issue, read.problems);
  if (!lines) return read;
  ReadMenuPlace(lines->settings[0], read.issue, read.problems);
  CheckMenuWindow(read.issue, lines->articles.size(), read.problems);
  ReadTitleImage(issue, lines->settings[1], read.issue, read.problems);
  ReadHeader(lines->settings[2], read.issue, read.problems);
  ReadWelcome(lines->settings[3], read.issue, read.problems);
  ReadArticles(*lines, read.issue, read.problems);
  return read;
}

Issue LoadIndex(const platform::IssueSource& issue, session::Session& run) {
  IssueRead read = ReadIndex(issue);
  bool imageThere = !read.issue.TitleImageName.empty();
  for (const Problem& problem : read.problems) {
    switch (problem.code) {
      case Code::IndexNotThere:
      case Code::IndexCannotOpen: MissingIndex();
      case Code::IndexReadFailed: platform::RunTimeError(problem.error, "TextFile::ReadLine");
      case Code::IndexCloseFailed: platform::RunTimeError(problem.error, "TextFile::Close");
      case Code::TitleImageNotThere: imageThere = false; break;
      // The rest only say what the menu and the viewer will show.
      default: break;
    }
  }
  if (imageThere) session::LoadTitleImage(issue, read.issue.TitleImageName, run.TitleImage);
  return std::move(read.issue);
}

}  // namespace kova::index
