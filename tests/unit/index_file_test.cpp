#include "index/index_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/heap.h"
#include "platform/issue_source.h"
#include "platform/process_end.h"
#include "shell/globals.h"
#include "tests/unit/headless.h"

namespace kova {
namespace {

using index::ArticleCount;
using index::ArticleTable;
using testing::IssueDirTest;

class IndexTest : public IssueDirTest {
 protected:
  // As the shell does before it has the index read.
  void Load(const std::string& bytes) {
    WriteFile("KOVA.DAT", bytes);
    Load();
  }
  void Load() {
    ArticleCount = 0;
    // A run ends before a second load; the tests load again, so the last image goes back.
    platform::HeapGive(shell::TitleImage, platform::ScreenBlockBytes);
    shell::TitleImage = nullptr;
    index::LoadIndex(issue);
  }
  std::vector<std::pair<std::string, std::string>> Entries() const {
    std::vector<std::pair<std::string, std::string>> entries;
    for (int n = 1; n <= ArticleCount; ++n)
      entries.emplace_back(ArticleTable[n].FileName, ArticleTable[n].Title);
    return entries;
  }
  const platform::DirectorySource issue;
};

using Entries = std::vector<std::pair<std::string, std::string>>;

std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

const std::string Settings = Lines({"10,5", "", "Header", "Welcome"});

std::string Articles(int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n)
    lines.push_back("A" + std::to_string(n) + ".TXT;Title " + std::to_string(n));
  return Lines(lines);
}

struct IndexCase {
  const char* name;
  std::string bytes;
  Entries entries;
};

void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

class IndexEntries : public IndexTest, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(IndexEntries, LoadsTheArticleTable) {
  Load(GetParam().bytes);
  EXPECT_EQ(Entries(), GetParam().entries);
}

const Entries Three = {{"A1.TXT", "Title 1"}, {"A2.TXT", "Title 2"}, {"A3.TXT", "Title 3"}};

Entries FirstArticles(int count) {
  Entries entries;
  for (int n = 1; n <= count; ++n)
    entries.emplace_back("A" + std::to_string(n) + ".TXT", "Title " + std::to_string(n));
  return entries;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Files, IndexEntries,
    ::testing::Values(
        IndexCase{"EmptyFile", "", {{"", ""}}},
        IndexCase{"FourLinesWithLineEnd", Settings, {{"", ""}}},
        IndexCase{"FourLinesWithoutLineEnd", "10,5\r\n\r\nHeader\r\nWelcome", {{"", ""}}},
        IndexCase{"ThreeArticles", Settings + Articles(3), Three},
        IndexCase{"ThreeArticlesNoFinalLineEnd",
                  Settings + "A1.TXT;Title 1\r\nA2.TXT;Title 2\r\nA3.TXT;Title 3", Three},
        IndexCase{"OneFurtherEmptyLine", Settings + Articles(3) + "\r\n",
                  {{"A1.TXT", "Title 1"}, {"A2.TXT", "Title 2"}, {"A3.TXT", "Title 3"}, {"", ""}}},
        IndexCase{"CtrlZAfterLastLineEnd", Settings + Articles(3) + "\x1A" "A4.TXT;x\r\n", Three},
        IndexCase{"BlankLineKeepsPlaces", Settings + "A1.TXT;Title 1\r\n\r\nA3.TXT;Title 3\r\n",
                  {{"A1.TXT", "Title 1"}, {"", ""}, {"A3.TXT", "Title 3"}}},
        IndexCase{"SixtyArticles", Settings + Articles(60), FirstArticles(50)},
        IndexCase{"FiftyArticles", Settings + Articles(50), FirstArticles(50)},
        IndexCase{"BlanksAroundFields", Settings + "EDITOR.TXT ; From the editor \r\n",
                  {{"EDITOR.TXT", "From the editor"}}},
        IndexCase{"NoTitle", Settings + "EDITOR.TXT\r\n", {{"EDITOR.TXT", ""}}},
        IndexCase{"LeadingSemicolon", Settings + ";Introduction to the issue\r\n",
                  {{"Introduction", ""}}},
        IndexCase{"CommaInTitle", Settings + "N.TXT;News, events and dates\r\n",
                  {{"N.TXT", "News, events and dates"}}},
        IndexCase{"FieldsCut", Settings + std::string(20, 'F') + ";" + std::string(75, 'T') + "\r\n",
                  {{std::string(12, 'F'), std::string(60, 'T')}}},
        IndexCase{"OnlyLineFeeds", std::string(40, '\n'), {{"", ""}}}),
    [](const auto& instance) { return std::string(instance.param.name); });
// clang-format on

struct PlaceCase {
  std::string line1;
  std::int16_t left, top;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << '"' << c.line1 << '"'; }

class MenuPlace : public IndexTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(MenuPlace, FromLineOne) {
  Load(GetParam().line1 + "\r\n");
  EXPECT_EQ(index::MenuLeft, GetParam().left) << GetParam().line1;
  EXPECT_EQ(index::MenuTop, GetParam().top) << GetParam().line1;
}

INSTANTIATE_TEST_SUITE_P(Line1, MenuPlace,
                         ::testing::Values(PlaceCase{"10,5", 10, 5}, PlaceCase{"10;5", 10, 5},
                                           PlaceCase{"  10 , 5  ", 10, 5},
                                           PlaceCase{"10,,5", 10, 5}, PlaceCase{"10, 5, 7", 10, 5},
                                           PlaceCase{"10", 10, 1}, PlaceCase{"x,5", 1, 5},
                                           PlaceCase{"$14,5", 20, 5},
                                           PlaceCase{"70000,-3", 4464, -3},
                                           PlaceCase{"12x,1 2", 3, 2}, PlaceCase{"", 1, 1},
                                           PlaceCase{"99999999999,$123456789", 10, 10},
                                           PlaceCase{"65535,$FFFF0014", -1, 20}));

TEST_F(IndexTest, SettingLinesTakeTheirWords) {
  Load(Lines({"1,2", "", "Contents, part one", "Hello, reader; more", "A.TXT;T"}));
  EXPECT_EQ(index::MenuHeader, "Contents");
  EXPECT_EQ(shell::WelcomeText, "Hello, reader");
  EXPECT_EQ(ArticleCount, 1);
}

TEST_F(IndexTest, EmptyIndexClearsTheWelcomeText) {
  Load("");
  EXPECT_EQ(index::MenuLeft, 1);
  EXPECT_EQ(index::MenuTop, 1);
  EXPECT_EQ(index::MenuHeader, "");
  EXPECT_EQ(shell::WelcomeText, "");
  EXPECT_EQ(shell::TitleImage, nullptr);
}

TEST_F(IndexTest, LowerCaseIndexNameIsFound) {
  WriteFile("kova.dat", Lines({"3,4"}));
  Load();
  EXPECT_EQ(index::MenuLeft, 3);
}

TEST_F(IndexTest, MissingIndexEndsWithItsMessage) {
  EXPECT_EQ(ExitCodeOf([&] { Load(); }), 5);
  EXPECT_EQ(platform::HeldConsoleText(),
            "The required data file, KOVA.DAT, could not be found.\n"
            "Make sure that it was included in the distribution archive,\n"
            "and that it is in the same directory as this EXE.\n");
}

TEST_F(IndexTest, IndexThatIsADirectoryCountsAsMissing) {
  ASSERT_EQ(::mkdir("KOVA.DAT", 0755), 0);
  EXPECT_EQ(ExitCodeOf([&] { Load(); }), 5);
}

std::string ImageBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  return bytes;
}

class TitleImageLoad : public IndexTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(TitleImageLoad, FirstFourThousandBytes) {
  WriteFile("TITLE.BIN", ImageBytes(GetParam()));
  Load(Lines({"1,1", "TITLE.BIN", "H", "W"}));
  ASSERT_NE(shell::TitleImage, nullptr);
  EXPECT_EQ(std::memcmp(shell::TitleImage, ImageBytes(4000).data(), 4000), 0);
  EXPECT_EQ(platform::HeapFreeTotal(), platform::HeapBudget - 4000);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TitleImageLoad, ::testing::Values(4000, 4001, 100000));

TEST_F(IndexTest, ShortTitleImageIsRunTimeError100) {
  for (std::size_t size : {3999u, 0u}) {
    WriteFile("TITLE.BIN", ImageBytes(size));
    EXPECT_EQ(ExitCodeOf([&] { Load(Lines({"1,1", "TITLE.BIN", "H", "W"})); }), 100) << size;
    EXPECT_EQ(platform::HeldConsoleText().rfind("Runtime error 100 at ", 0), 0u);
    EXPECT_EQ(platform::HeldConsoleText().back(), '\n');
    platform::ResetConsole();
  }
}

TEST_F(IndexTest, TitleImageNameIgnoresCase) {
  WriteFile("title.bin", ImageBytes(4000));
  Load(Lines({"1,1", "TITLE.BIN"}));
  EXPECT_NE(shell::TitleImage, nullptr);
}

TEST_F(IndexTest, TitleImageWithoutRoomIsRunTimeError203) {
  WriteFile("TITLE.BIN", ImageBytes(4000));
  platform::ResetHeap(3999);
  EXPECT_EQ(ExitCodeOf([&] { Load(Lines({"1,1", "TITLE.BIN"})); }), 203);
}

TEST_F(IndexTest, TitleImageNamesThatAreNotIssueFilesCountAsAbsent) {
  ASSERT_EQ(::mkdir("ADIR", 0755), 0);
  ASSERT_EQ(::mkfifo("FIFO.BIN", 0644), 0);  // opening it for reading would block
  ASSERT_EQ(::symlink("/dev/zero", "ZERO.BIN"), 0);
  WriteFile("INSIDE.BIN", ImageBytes(4000));
  std::filesystem::create_directory(dir / "sub");
  WriteFile("sub/OUT.BIN", ImageBytes(4000));
  const std::string names[] = {"ADIR",
                               "FIFO.BIN",
                               "ZERO.BIN",
                               "/dev/zero",
                               (dir / "INSIDE.BIN").string(),
                               "sub/../INSIDE.BIN",
                               "../" + dir.filename().string() + "/INSIDE.BIN",
                               "NOSUCH.BIN",
                               "."};
  for (const std::string& name : names) {
    Load(Lines({"1,1", name}));
    EXPECT_EQ(shell::TitleImage, nullptr) << name;
    EXPECT_EQ(platform::HeldConsoleText(), "") << name;
  }
  Load(Lines({"1,1", "sub/OUT.BIN"}));
  EXPECT_NE(shell::TitleImage, nullptr) << "a name inside the issue directory is fine";
}

}  // namespace
}  // namespace kova
