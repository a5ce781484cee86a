// The issue's index file: the one reader of it, the Issue it yields and the problems it
// finds, and the load that acts on them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/issue_source.h"
#include "platform/text.h"
#include "session/session.h"

namespace kova::index {

constexpr int MaxArticles = 50;
constexpr std::size_t FileNameBound = 12;
constexpr std::size_t TitleBound = 60;

inline constexpr const char* IndexFileName = "KOVA.DAT";

// The index's lines before the articles: the menu's place, the title image, the menu's
// header and the welcome text. Article n stands on line ArticleLine(n).
constexpr long SettingLines = 4;
constexpr long ArticleLine(int n) { return SettingLines + n; }

struct ArticleEntry {
  platform::Text FileName;  // at most 12 characters
  platform::Text Title;     // at most 60 characters
};

// What an index says.
struct Issue {
  std::int16_t MenuLeft = 0;
  std::int16_t MenuTop = 0;
  platform::Text TitleImageName;
  platform::Text MenuHeader;
  platform::Text WelcomeText;
  // Entries 1..ArticleCount; entry 0 is unused so that article n is ArticleTable[n].
  std::array<ArticleEntry, MaxArticles + 1> ArticleTable{};
  std::uint16_t ArticleCount = 0;
};

// Something of an index that a reader of the issue trips on: what it is, where, and the
// checker's words for it. None of them stops the reading but the index's own absence or
// failure; the rest say what the reader then shows.
struct Problem {
  enum class Code {
    IndexNotThere,          // the index is missing, outside the issue or no regular file
    IndexInOtherCase,       // found only under another case
    IndexCannotOpen,        // found, but the open failed
    IndexReadFailed,        // a read failed
    IndexCloseFailed,       // the close failed
    MenuNumberNotANumber,   // a word of line 1 is missing or no number
    MenuNumberPast16Bits,   // a number of line 1 is cut to its low 16 bits
    MenuOffScreen,          // the window is moved onto the 80 x 25 screen
    MenuOverMessageLine,    // the window covers row 25
    TitleImageNotThere,     // named, but missing, outside the issue or no regular file
    TitleImageInOtherCase,  // found only under another case
    TitleImageCannotRead,   // found, but its size cannot be had
    TitleImageShort,        // fewer than 4000 bytes: the load ends the process
    TitleImageLong,         // more than 4000 bytes: the rest is not shown
    HeaderCut,              // wider than the menu's frame
    WelcomeMarker,          // a byte of the welcome text marks the next one
    NoArticleLines,         // the file ends before line 5
    TitleCut,               // wider than the menu's item
    NoFileName,             // an article line without a file name
    FileNameCut,            // a file name longer than 12 characters
    TooManyArticles,        // lines past the 50th article's
  };
  Code code;
  // The file it is in, under the name the issue holds it by, and its line there (from 1; 0
  // for the file as a whole); the column within the line where it is known (from 1, else
  // 0): the first character a cut leaves out, where a number goes wrong, a marker.
  std::string file;
  long line = 0;
  std::size_t column = 0;
  // The errno of a failed file operation; 0 for the others.
  int error = 0;
  // The checker's words, with the issue's bytes as they are: a screen shows them as they
  // stand, the checker as their glyphs.
  std::string text;
  // For a file that is not there (the index, the title image): how its look-up ended.
  platform::Found found = platform::Found::Exact;
};

struct IssueRead {
  Issue issue;
  std::vector<Problem> problems;  // in the order the index is read
};

// Reads the index of `issue`, as the reader reads it, and looks at the title image it names.
// Every line and field has a value, down to an empty or missing file: a missing index gives
// the empty Issue with its problem.
IssueRead ReadIndex(const platform::IssueSource& issue);

// How the words of a problem end for an article that cannot be opened.
inline constexpr std::string_view ChoosingEndsKova =
    "choosing it ends KOVA with \"I cannot find the file\"";

// The reason a look-up found nothing, as it ends a message.
std::string WhyNotThere(platform::Found found);

// Reads the index of `issue`, then acts on what it found: a missing index ends the process
// with its message and exit code 5, a failed read or close with its run-time error; a title
// image that is there is loaded into the run's TitleImage (one shorter than 4000 bytes ends with
// run-time error 100). Gives the Issue read.
Issue LoadIndex(const platform::IssueSource& issue, session::Session& run);

}  // namespace kova::index
