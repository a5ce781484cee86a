/*
 * Checks how the text of KOVA.DAT becomes an Issue and how its title image gets into the run's
 * heap block. ReadIndex reads an issue and lists its problems without ending the run, while
 * LoadIndex also fills run.TitleImage and ends the run on a missing index, a read error or a short
 * image. IndexTest loads from real files, LoadFromMemory and ReaderProblems from a MemoryIssue.
 * Tests of a fatal ending wrap the load in ExitCodeOf, then look at the held console text. Heap
 * and console state outlast a single load, so tests that load repeatedly give blocks back or reset
 * the console between loads.
 */
#include "index/index_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/heap.h"
#include "platform/issue_source.h"
#include "platform/process_end.h"
#include "session/session.h"
#include "shell/program.h"
#include "tests/unit/headless.h"
#include "tests/unit/memory_issue.h"

namespace kova {
namespace {

using testing::IssueDirTest;

// Fixture for loads from real files. The tests pass relative names to mkdir and symlink as well as
// to WriteFile, so they rely on the base fixture having made its directory the current one.
class IndexTest : public IssueDirTest {
 protected:
  // As the shell does before it has the index read.
  void Load(const std::string& bytes) {
    // The index is written under its upper-case name, so a test of another spelling or of a
    // missing index must call the overload without bytes.
    WriteFile("KOVA.DAT", bytes);
    Load();
  }
  void Load() {
    // A run ends before a second load; the tests load again, so the last image goes back.
    platform::HeapGive(run.TitleImage, platform::ScreenBlockBytes);
    // Cleared before the load, because a load that ends midway could otherwise leave the returned
    // block here for the next Load to give back a second time.
    run.TitleImage = nullptr;
    loaded = index::LoadIndex(issue, run);
  }
  // The Issue the last Load gave.
  index::Issue loaded;
  // The type is spelled out because the alias of the same name is declared further down, and
  // inside this class the name means this method.
  std::vector<std::pair<std::string, std::string>> Entries() const {
    std::vector<std::pair<std::string, std::string>> entries;
    // ArticleTable counts from 1, so the loop runs up to and including ArticleCount and leaves
    // element 0 alone.
    for (std::size_t n = 1; n <= loaded.ArticleCount; ++n)
      entries.emplace_back(loaded.ArticleTable[n].FileName, loaded.ArticleTable[n].Title);
    return entries;
  }
  const platform::DirectorySource issue;
};

using Entries = std::vector<std::pair<std::string, std::string>>;

// Ends every line with CR LF, the last one too. Cases about a missing final line end therefore
// write their bytes by hand.
std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// The four lines that stand before the articles: menu place, title image name, header and welcome
// text. The image name is blank, so these cases load no image and need no TITLE.BIN.
const std::string Settings = Lines({"10,5", "", "Header", "Welcome"});

// Numbers the articles from 1, giving "A1.TXT;Title 1" first. FirstArticles builds the matching
// expectation and must keep the same pattern.
std::string Articles(int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n)
    lines.push_back("A" + std::to_string(n) + ".TXT;Title " + std::to_string(n));
  return Lines(lines);
}

// One index and the table it must give. The cases run through both tests of IndexEntries, once
// from a directory and once from memory.
struct IndexCase {
  const char* name;
  // Raw bytes, since line ends and the end mark matter. In the Ctrl-Z case the literal is split
  // after \x1A, because a hex escape takes in every hex digit that follows and would swallow the
  // "A4".
  std::string bytes;
  // An index without article lines still gives one entry with both fields empty. Forty bare line
  // feeds give the same, since a line feed alone ends no line. A leading semicolon is skipped, so
  // ";Introduction to the issue" gives the file name "Introduction" and no title.
  Entries entries;
};

// GoogleTest finds this by the argument's type and prints the short name in failures instead of
// the object's contents.
void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

// Takes WithParamInterface rather than TestWithParam, because IndexTest already brings in the test
// base class and a second copy of it would be ambiguous.
class IndexEntries : public IndexTest, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(IndexEntries, LoadsTheArticleTable) {
  Load(GetParam().bytes);
  EXPECT_EQ(Entries(), GetParam().entries);
}

// The reader alone, on an issue in memory: it needs no directory, and reads what the load
// does.
TEST_P(IndexEntries, ReadFromMemory) {
  // Uses its own MemoryIssue and ignores the fixture's directory, where no index has been written.
  testing::MemoryIssue memory;
  memory.Put("KOVA.DAT", GetParam().bytes);
  const index::Issue read = index::ReadIndex(memory).issue;
  // Spelled out because inside this test the short name finds the fixture's method before the
  // alias.
  std::vector<std::pair<std::string, std::string>> entries;
  for (std::size_t n = 1; n <= read.ArticleCount; ++n)
    entries.emplace_back(read.ArticleTable[n].FileName, read.ArticleTable[n].Title);
  EXPECT_EQ(entries, GetParam().entries);
}

const Entries Three = {{"A1.TXT", "Title 1"}, {"A2.TXT", "Title 2"}, {"A3.TXT", "Title 3"}};

// The expected table for Articles(count). An index of sixty articles is compared with
// FirstArticles(50), as the table stops at fifty.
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
  // The low 16 bits of the number, read as signed: 70000 - 65536 = 4464, 65535 gives -1 and
  // $FFFF0014 gives 20. Text that is no number gives the position where it goes wrong: "12x" gives
  // 3, "1 2" gives 2, and an empty field gives 1. Too many digits count as going wrong too, so
  // 99999999999 gives 10, its tenth digit being the first that passes 32 bits.
  std::int16_t left, top;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << '"' << c.line1 << '"'; }

class MenuPlace : public IndexTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(MenuPlace, FromLineOne) {
  Load(GetParam().line1 + "\r\n");
  EXPECT_EQ(loaded.MenuLeft, GetParam().left) << GetParam().line1;
  EXPECT_EQ(loaded.MenuTop, GetParam().top) << GetParam().line1;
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

// The two text lines are cut differently: the header stops at the comma, while the welcome text
// keeps its comma and stops at the semicolon.
TEST_F(IndexTest, SettingLinesTakeTheirWords) {
  Load(Lines({"1,2", "", "Contents, part one", "Hello, reader; more", "A.TXT;T"}));
  EXPECT_EQ(loaded.MenuHeader, "Contents");
  EXPECT_EQ(loaded.WelcomeText, "Hello, reader");
  EXPECT_EQ(loaded.ArticleCount, 1);
}

// Both menu numbers are 1 because an empty number goes wrong at position 1, not because of a
// separate default.
TEST_F(IndexTest, EmptyIndexClearsTheWelcomeText) {
  Load("");
  EXPECT_EQ(loaded.MenuLeft, 1);
  EXPECT_EQ(loaded.MenuTop, 1);
  EXPECT_EQ(loaded.MenuHeader, "");
  EXPECT_EQ(loaded.WelcomeText, "");
  EXPECT_EQ(run.TitleImage, nullptr);
}

TEST_F(IndexTest, LowerCaseIndexNameIsFound) {
  WriteFile("kova.dat", Lines({"3,4"}));
  // Loads without writing bytes, since the other overload would create KOVA.DAT and the lower-case
  // file would no longer be what is tested.
  Load();
  EXPECT_EQ(loaded.MenuLeft, 3);
}

TEST_F(IndexTest, MissingIndexEndsWithItsMessage) {
  // ExitCodeOf runs the load and returns the code it ended with, so the test goes on and can
  // compare the message held for the console.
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

// A pattern in which neighbouring bytes differ (3, 10, 17 and so on, wrapping at 256), so a copy
// shifted by a byte fails the comparison. Each byte depends on its index alone, which makes
// ImageBytes(4000) the exact start of any longer image.
std::string ImageBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  return bytes;
}

class TitleImageLoad : public IndexTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(TitleImageLoad, FirstFourThousandBytes) {
  WriteFile("TITLE.BIN", ImageBytes(GetParam()));
  Load(Lines({"1,1", "TITLE.BIN", "H", "W"}));
  ASSERT_NE(run.TitleImage, nullptr);
  EXPECT_EQ(std::memcmp(run.TitleImage, ImageBytes(4000).data(), 4000), 0);
  // The heap is charged 4000 bytes whatever the file's size, so even the 100000-byte file must not
  // be taken in whole.
  EXPECT_EQ(platform::HeapFreeTotal(), platform::HeapBudget - 4000);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TitleImageLoad, ::testing::Values(4000, 4001, 100000));

TEST_F(IndexTest, ShortTitleImageIsRunTimeError100) {
  // One byte too few, and an empty file: both are short reads and end the same way.
  for (std::size_t size : {3999u, 0u}) {
    WriteFile("TITLE.BIN", ImageBytes(size));
    EXPECT_EQ(ExitCodeOf([&] { Load(Lines({"1,1", "TITLE.BIN", "H", "W"})); }), 100) << size;
    // Searching backwards from position 0 matches only at the start, so this tests the prefix and
    // leaves the reported place open.
    EXPECT_EQ(platform::HeldConsoleText().rfind("Runtime error 100 at ", 0), 0u);
    EXPECT_EQ(platform::HeldConsoleText().back(), '\n');
    // Without this the second pass would find the first pass's message still held, and its checks
    // would prove nothing.
    platform::ResetConsole();
  }
}

TEST_F(IndexTest, TitleImageNameIgnoresCase) {
  WriteFile("title.bin", ImageBytes(4000));
  Load(Lines({"1,1", "TITLE.BIN"}));
  EXPECT_NE(run.TitleImage, nullptr);
}

TEST_F(IndexTest, TitleImageWithoutRoomIsRunTimeError203) {
  WriteFile("TITLE.BIN", ImageBytes(4000));
  // Leaves one byte less than the image needs. The file itself is whole, so the ending comes from
  // the heap and not from a short read.
  platform::ResetHeap(3999);
  EXPECT_EQ(ExitCodeOf([&] { Load(Lines({"1,1", "TITLE.BIN"})); }), 203);
}

TEST_F(IndexTest, TitleImageNamesThatAreNotIssueFilesCountAsAbsent) {
  ASSERT_EQ(::mkdir("ADIR", 0755), 0);
  ASSERT_EQ(::mkfifo("FIFO.BIN", 0644), 0);  // opening it for reading would block
  // A link inside the directory to a device that never runs out of bytes, so what counts is the
  // kind of file the link leads to, not the link.
  ASSERT_EQ(::symlink("/dev/zero", "ZERO.BIN"), 0);
  // A whole, loadable image. The names below that reach it through an absolute path or through
  // ".." are turned down for the way they are written, not for what they lead to.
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
    // Called without ExitCodeOf: an absent title image must let the load return, with no image and
    // nothing on the console.
    Load(Lines({"1,1", name}));
    EXPECT_EQ(run.TitleImage, nullptr) << name;
    EXPECT_EQ(platform::HeldConsoleText(), "") << name;
  }
  // The counter-check: a subdirectory alone is no reason to turn a name down, so the refusals
  // above do not come from the slash.
  Load(Lines({"1,1", "sub/OUT.BIN"}));
  EXPECT_NE(run.TitleImage, nullptr) << "a name inside the issue directory is fine";
}

// The reader's problems: what, in which file, on which line and, where it is known, in which
// column (a marker, the first character a cut leaves out, where a number goes wrong).
struct ProblemAt {
  index::Problem::Code code;
  std::string file;
  // Counts from 1; 0 stands for a problem of the file as a whole, such as an index that is not
  // there or an image of the wrong size.
  long line;
  // Counts from 1 within the raw line, leading blanks included; 0 when no column is known, as for
  // a missing number.
  std::size_t column = 0;
  bool operator==(const ProblemAt&) const = default;
};

void PrintTo(const ProblemAt& p, std::ostream* os) {
  *os << "{code " << static_cast<int>(p.code) << ", " << p.file << ":" << p.line << ":" << p.column
      << "}";
}

// Keeps the order and any repeats, so comparing the result also checks how many problems were
// found and in which sequence.
std::vector<ProblemAt> Places(const std::vector<index::Problem>& problems) {
  std::vector<ProblemAt> places;
  for (const index::Problem& p : problems) places.push_back({p.code, p.file, p.line, p.column});
  return places;
}

std::string IndexOf(const std::string& articleLines, const std::string& place = "10,5",
                    const std::string& welcome = "Welcome") {
  return place + "\r\nTITLE.BIN\r\nContents\r\n" + welcome + "\r\n" + articleLines;
}

struct ReadCase {
  const char* name;
  // Changes to a clean issue of one article and a 4000-byte title image.
  std::function<void(testing::MemoryIssue&)> change;
  // The full list in the reader's order; an empty one means a clean issue. In the welcome line of
  // two blanks, three \x81, an x and \xFE, the markers are expected at columns 3, 5 and 7, so the
  // \x81 at column 4 is not reported as a marker of its own.
  std::vector<ProblemAt> problems;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReaderProblems : public ::testing::TestWithParam<ReadCase> {};

// Starts from an issue with no problems, so whatever is reported comes from the case's change.
TEST_P(ReaderProblems, FoundWhereTheyStand) {
  testing::MemoryIssue issue;
  issue.Put("KOVA.DAT", IndexOf("A.TXT;First\r\n"));
  issue.Put("TITLE.BIN", std::string(4000, '\x07'));
  GetParam().change(issue);
  EXPECT_EQ(Places(index::ReadIndex(issue).problems), GetParam().problems);
}

using C = index::Problem::Code;
using platform::Found;
using testing::MemoryIssue;
// Twelve article lines, enough to make the menu tall: placed at row 15 it reaches the message
// line.
const std::string Titles12 = [] {
  std::string lines;
  for (int n = 1; n <= 12; ++n) lines += "A.TXT;A\r\n";
  return lines;
}();

// clang-format off
INSTANTIATE_TEST_SUITE_P(Kinds, ReaderProblems, ::testing::Values(
    ReadCase{"Clean", [](MemoryIssue&) {}, {}},
    ReadCase{"NoIndex", [](MemoryIssue& i) { i = MemoryIssue(); },
             {{C::IndexNotThere, "KOVA.DAT", 0}}},
    ReadCase{"IndexOutside", [](MemoryIssue& i) { i.Refuse("KOVA.DAT", Found::Outside); },
             {{C::IndexNotThere, "KOVA.DAT", 0}}},
    ReadCase{"IndexInOtherCase",
             [](MemoryIssue& i) {
               // A new issue replaces the old one, because adding "kova.dat" beside the existing
               // "KOVA.DAT" would leave the exact name to be found.
               MemoryIssue lower;
               lower.Put("kova.dat", IndexOf("A.TXT;First\r\n"));
               lower.Put("TITLE.BIN", std::string(4000, '\x07'));
               i = lower;
             },
             {{C::IndexInOtherCase, "KOVA.DAT", 0}}},
    ReadCase{"IndexCannotOpen", [](MemoryIssue& i) { i.PutUnopenable("KOVA.DAT", EACCES); },
             {{C::IndexCannotOpen, "KOVA.DAT", 0}}},
    ReadCase{"IndexReadFails", [](MemoryIssue& i) { i.PutUnreadable("KOVA.DAT"); },
             {{C::IndexReadFailed, "KOVA.DAT", 0}}},
    ReadCase{"EmptyIndex", [](MemoryIssue& i) { i.Put("KOVA.DAT", ""); },
             {{C::MenuNumberNotANumber, "KOVA.DAT", 1}, {C::MenuNumberNotANumber, "KOVA.DAT", 1},
              {C::NoArticleLines, "KOVA.DAT", 0}}},
    ReadCase{"EndsAfterLine2", [](MemoryIssue& i) { i.Put("KOVA.DAT", "10,5\r\nTITLE.BIN\r\n"); },
             {{C::NoArticleLines, "KOVA.DAT", 2}}},
    ReadCase{"ColumnNotANumber", [](MemoryIssue& i) { i.Put("KOVA.DAT", IndexOf("A.TXT;A\r\n", "x,5")); },
             {{C::MenuNumberNotANumber, "KOVA.DAT", 1, 1}}},
    ReadCase{"RowMissing", [](MemoryIssue& i) { i.Put("KOVA.DAT", IndexOf("A.TXT;A\r\n", "12")); },
             {{C::MenuNumberNotANumber, "KOVA.DAT", 1}}},
    ReadCase{"PastSixteenBits", [](MemoryIssue& i) { i.Put("KOVA.DAT", IndexOf("A.TXT;A\r\n", "70000,$5")); },
             {{C::MenuNumberPast16Bits, "KOVA.DAT", 1, 1}, {C::MenuOffScreen, "KOVA.DAT", 1}}},
    ReadCase{"MenuOverTheMessageLine", [](MemoryIssue& i) { i.Put("KOVA.DAT", IndexOf(Titles12, "20,15")); },
             {{C::MenuOverMessageLine, "KOVA.DAT", 1}}},
    ReadCase{"TitleImageMissing", [](MemoryIssue& i) { i.Refuse("TITLE.BIN", Found::Missing); },
             {{C::TitleImageNotThere, "KOVA.DAT", 2}}},
    ReadCase{"TitleImageNotRegular", [](MemoryIssue& i) { i.Refuse("TITLE.BIN", Found::NotRegular); },
             {{C::TitleImageNotThere, "KOVA.DAT", 2}}},
    ReadCase{"TitleImageShortInOtherCase",
             [](MemoryIssue& i) {
               i = MemoryIssue();
               i.Put("KOVA.DAT", IndexOf("A.TXT;A\r\n"));
               i.Put("Title.Bin", std::string(3999, '\x07'));
             },
             {{C::TitleImageInOtherCase, "KOVA.DAT", 2}, {C::TitleImageShort, "Title.Bin", 0}}},
    ReadCase{"TitleImageLong", [](MemoryIssue& i) { i.Put("TITLE.BIN", std::string(4001, '\x07')); },
             {{C::TitleImageLong, "TITLE.BIN", 0}}},
    ReadCase{"TitleImageCannotOpen", [](MemoryIssue& i) { i.PutUnopenable("TITLE.BIN", EACCES); },
             {{C::TitleImageCannotRead, "TITLE.BIN", 0}}},
    ReadCase{"HeaderCut",
             [](MemoryIssue& i) {
               // The expected column 60 is the first character left out, so a header keeps 59.
               i.Put("KOVA.DAT", "10,5\r\nTITLE.BIN\r\n" + std::string(60, 'h') + "\r\nW\r\nA.TXT;A\r\n");
             },
             {{C::HeaderCut, "KOVA.DAT", 3, 60}}},
    ReadCase{"WelcomeMarkers",
             [](MemoryIssue& i) { i.Put("KOVA.DAT", IndexOf("A.TXT;A\r\n", "10,5", "  \x81\x81\x81x\xFE")); },
             {{C::WelcomeMarker, "KOVA.DAT", 4, 3}, {C::WelcomeMarker, "KOVA.DAT", 4, 5},
              {C::WelcomeMarker, "KOVA.DAT", 4, 7}}},
    ReadCase{"ArticleProblemsOnTheirLines",
             [](MemoryIssue& i) {
               i.Put("KOVA.DAT", IndexOf("A.TXT;" + std::string(57, 't') + "\r\n\r\nLONGERNAME.TXT;L\r\n"));
             },
             {{C::TitleCut, "KOVA.DAT", 5, 63}, {C::NoFileName, "KOVA.DAT", 6},
              {C::FileNameCut, "KOVA.DAT", 7, 13}}},
    ReadCase{"MoreThanFiftyArticles",
             [](MemoryIssue& i) {
               std::string lines;
               for (int n = 1; n <= 51; ++n) lines += "A.TXT;A\r\n";
               i.Put("KOVA.DAT", IndexOf(lines));
             },
             {{C::TooManyArticles, "KOVA.DAT", 55}}}
), [](const ::testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });
// clang-format on

// The load acts on what the reader found, whatever holds the issue.
class LoadFromMemory : public testing::HeadlessTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first; the issue is then filled in memory, and each test changes
    // only the file it is about.
    HeadlessTest::SetUp();
    issue.Put("KOVA.DAT", "3,4\r\nTITLE.BIN\r\nHead\r\nHi\r\nA.TXT;First\r\nB.TXT;Second\r\n");
    issue.Put("TITLE.BIN", ImageBytes(4000));
  }
  testing::MemoryIssue issue;
};

TEST_F(LoadFromMemory, CopiesTheIssueAndLoadsTheImage) {
  const index::Issue loaded = index::LoadIndex(issue, run);
  // A second, separate read of the same issue, to show that the load passes on the header the
  // reader gives.
  const index::Issue read = index::ReadIndex(issue).issue;
  EXPECT_EQ(loaded.MenuLeft, 3);
  EXPECT_EQ(loaded.MenuTop, 4);
  EXPECT_EQ(loaded.MenuHeader, read.MenuHeader);
  EXPECT_EQ(loaded.TitleImageName, "TITLE.BIN");
  EXPECT_EQ(loaded.WelcomeText, "Hi");
  ASSERT_EQ(loaded.ArticleCount, 2);
  EXPECT_EQ(loaded.ArticleTable[2].FileName, "B.TXT");
  EXPECT_EQ(loaded.ArticleTable[2].Title, "Second");
  ASSERT_NE(run.TitleImage, nullptr);
  EXPECT_EQ(std::memcmp(run.TitleImage, ImageBytes(4000).data(), 4000), 0);
}

TEST_F(LoadFromMemory, AnIndexThatCannotBeOpenedIsMissing) {
  issue.PutUnopenable("KOVA.DAT", EACCES);
  // The reader tells an index that cannot be opened from one that is not there; the load ends with
  // code 5 and the missing-file message for both.
  EXPECT_EQ(ExitCodeOf([&] { index::LoadIndex(issue, run); }), 5);
  EXPECT_EQ(platform::HeldConsoleText().rfind("The required data file, KOVA.DAT,", 0), 0u);
}

TEST_F(LoadFromMemory, AReadErrorIsARunTimeError) {
  issue.PutUnreadable("KOVA.DAT");
  // The system's error number becomes the exit code: EISDIR is 21 on Linux, which the message
  // shows as 021.
  EXPECT_EQ(ExitCodeOf([&] { index::LoadIndex(issue, run); }), EISDIR);
  EXPECT_EQ(platform::HeldConsoleText(), "Runtime error 021 at TextFile::ReadLine.\n");
}

TEST_F(LoadFromMemory, AShortImageIsRunTimeError100AndAMissingOneNone) {
  issue.Put("TITLE.BIN", ImageBytes(3999));
  EXPECT_EQ(ExitCodeOf([&] { index::LoadIndex(issue, run); }), 100);
  // The next run, with a Session of its own.
  session::Session next;
  // Replaces the short image with a refused one. The load below is not wrapped, as it must return
  // normally and leave the new session without an image.
  issue.Refuse("TITLE.BIN", platform::Found::Outside);
  index::LoadIndex(issue, next);
  EXPECT_EQ(next.TitleImage, nullptr);
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

// A library's issue loads its title image without ending on a bad one.
TEST_F(LoadFromMemory, ATitleImageThatCannotBeLoadedIsAReasonNotAnEnd) {
  const struct {
    const char* what;
    std::function<void(testing::MemoryIssue&)> make;
    bool loads;
    // The reason's exact text, empty on success. The endings after the colon are the system's
    // messages for EACCES and EISDIR.
    std::string why;
  } cases[] = {
      {"whole", [](testing::MemoryIssue&) {}, true, ""},
      {"longer", [](testing::MemoryIssue& i) { i.Put("TITLE.BIN", ImageBytes(4100)); }, true, ""},
      {"short", [](testing::MemoryIssue& i) { i.Put("TITLE.BIN", ImageBytes(3999)); }, false,
       "is 3999 bytes, not 4000"},
      {"unopenable", [](testing::MemoryIssue& i) { i.PutUnopenable("TITLE.BIN", EACCES); }, false,
       "cannot be opened: Permission denied"},
      {"unreadable", [](testing::MemoryIssue& i) { i.PutUnreadable("TITLE.BIN"); }, false,
       "cannot be read: Is a directory"},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so that one case's change to TITLE.BIN does not reach the next.
    testing::MemoryIssue images;
    images.Put("TITLE.BIN", ImageBytes(4000));
    c.make(images);
    session::ScreenImage image = nullptr;
    std::string why;
    EXPECT_EQ(session::TryLoadTitleImage(images, "TITLE.BIN", image, why), c.loads) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
    EXPECT_EQ(image != nullptr, c.loads) << c.what;
    if (image) {
      // Also holds for the 4100-byte file, of which the first 4000 bytes are taken and the rest
      // ignored without a reason.
      EXPECT_EQ(std::memcmp(image, ImageBytes(4000).data(), 4000), 0) << c.what;
    }
    // Runs for failed cases too, where image is null. The heap must then be whole again, which
    // shows that a failed load kept no block of its own.
    platform::HeapGive(image, platform::ScreenBlockBytes);
    EXPECT_EQ(platform::HeapFreeTotal(), platform::HeapBudget) << c.what << ": a block is held";
  }
}

}  // namespace
}  // namespace kova
