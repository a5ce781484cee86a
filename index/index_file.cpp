#include "index/index_file.h"

#include "platform/process_end.h"
#include "platform/strings.h"
#include "platform/text_file.h"
#include "shell/globals.h"
#include "shell/screen_images.h"

namespace kova::index {

std::int16_t MenuLeft = 0;
std::int16_t MenuTop = 0;
platform::Text TitleImageName;
platform::Text MenuHeader;
ArticleEntry ArticleTable[MaxArticles + 1];
std::uint16_t ArticleCount = 0;

namespace {

using platform::CommaSemicolonSet;
using platform::SemicolonSet;

platform::Text Word(std::size_t n, std::string_view line, std::string_view separators,
                    std::size_t bound = platform::MaxTextLength) {
  return platform::CutText(platform::TrimBlanks(platform::NthWord(n, line, separators)), bound);
}

// The low 16 bits of the number, or the position where reading it failed.
std::int16_t NumberField(std::string_view word) {
  std::int32_t value = 0;
  std::size_t failedAt = platform::ParseNumber(word, value);
  if (failedAt != 0) return static_cast<std::int16_t>(failedAt);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

[[noreturn]] void MissingIndex() {
  platform::WriteConsole(
      "The required data file, KOVA.DAT, could not be found.\n"
      "Make sure that it was included in the distribution archive,\n"
      "and that it is in the same directory as this EXE.\n");
  platform::EndProcess(5);
}

// The one the program loaded the issue from; none before.
const platform::IssueSource* loadedFrom = nullptr;

}  // namespace

void ResetIndex() {
  MenuLeft = 0;
  MenuTop = 0;
  TitleImageName.clear();
  MenuHeader.clear();
  for (ArticleEntry& entry : ArticleTable) entry = {};
  ArticleCount = 0;
  loadedFrom = nullptr;
}

const platform::IssueSource& IssueFiles() {
  static const platform::DirectorySource currentDirectory;
  return loadedFrom != nullptr ? *loadedFrom : currentDirectory;
}

void LoadIndex(const platform::IssueSource& issue) {
  loadedFrom = &issue;
  platform::TextFile file;
  if (!file.Open(issue, IndexFileName)) MissingIndex();

  platform::Text line = file.ReadLine();
  MenuLeft = NumberField(Word(1, line, CommaSemicolonSet));
  MenuTop = NumberField(Word(2, line, CommaSemicolonSet));

  TitleImageName = Word(1, file.ReadLine(), CommaSemicolonSet);
  if (issue.Look(TitleImageName).There()) shell::LoadTitleImage(issue, TitleImageName);

  MenuHeader = Word(1, file.ReadLine(), CommaSemicolonSet);
  shell::WelcomeText = Word(1, file.ReadLine(), SemicolonSet);

  // An entry is stored before the end test, so there is always at least one.
  for (;;) {
    ++ArticleCount;
    line = file.ReadLine();
    ArticleEntry& entry = ArticleTable[ArticleCount];
    entry.FileName = Word(1, line, SemicolonSet, FileNameBound);
    entry.Title = Word(2, line, SemicolonSet, TitleBound);
    if (file.AtEnd() || ArticleCount == MaxArticles) break;
  }
  file.Close();
}

}  // namespace kova::index
