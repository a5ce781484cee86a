// The issue's index file and the article table it yields.
#pragma once

#include <cstdint>

#include "platform/issue_source.h"
#include "platform/text.h"

namespace kova::index {

constexpr int MaxArticles = 50;
constexpr std::size_t FileNameBound = 12;
constexpr std::size_t TitleBound = 60;

struct ArticleEntry {
  platform::Text FileName;  // at most 12 characters
  platform::Text Title;     // at most 60 characters
};

extern std::int16_t MenuLeft;
extern std::int16_t MenuTop;
extern platform::Text TitleImageName;
extern platform::Text MenuHeader;
// Entries 1..50; index 0 is unused so that entry n is ArticleTable[n].
extern ArticleEntry ArticleTable[MaxArticles + 1];
extern std::uint16_t ArticleCount;

inline constexpr const char* IndexFileName = "KOVA.DAT";

// Reads the index file of `issue` once: menu place, title image, header, welcome text and
// the articles. A missing index ends the process with its message and exit code 5; a title
// image shorter than 4000 bytes with run-time error 100. `issue` is kept for the articles'
// loads, so it must outlive the run.
void LoadIndex(const platform::IssueSource& issue);
void LoadIndex(const platform::IssueSource&& issue) = delete;

// The source LoadIndex was given, until the issue is handed down to the viewer that loads
// its articles; before LoadIndex, the current directory.
const platform::IssueSource& IssueFiles();

// Empties the table and the menu's settings and forgets the source, as before LoadIndex.
void ResetIndex();

}  // namespace kova::index
