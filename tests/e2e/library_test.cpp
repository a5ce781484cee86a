// Libraries of issues on the terminal: folders and archives of issues listed, each opened
// as a single issue is and left back to the list, a broken one marked, a search across all
// of them, the reading state across two runs, and one article file given alone.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/issue_dir.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_checks.h"

namespace kova::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view Down = "\x1b[B", Enter = "\r", Escape = "\x1b";

void Write(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// An issue in folder `dir`: the menu header `header`, welcome text `welcome`, and two
// articles whose lines say which issue and article they are in; article 2 is 100 lines.
void WriteIssue(const fs::path& dir, const std::string& header, const std::string& welcome) {
  Write(dir / "KOVA.DAT", "10,5\r\n\r\n" + header + "\r\n" + welcome +
                              "\r\nONE.TXT;The first article\r\nTWO.TXT;The second article\r\n");
  Write(dir / "ONE.TXT", header + " one: a line about a zebra\r\nthe end\r\n");
  std::string two;
  for (int n = 1; n <= 100; ++n) two += header + " two line " + std::to_string(n) + "\r\n";
  Write(dir / "TWO.TXT", two);
}

// `folder` of `root` packed by bsdtar into `archive`, the format taken from its name.
void Pack(const fs::path& root, const std::string& folder, const fs::path& archive) {
  fs::create_directories(archive.parent_path());
  const std::string command = "bsdtar -C '" + root.string() + "' -a -cf '" + archive.string() +
                              "' '" + folder + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

testing::AssertionResult RowHas(PtyTerminal& term, int row, std::string_view text) {
  return term.WaitFor([&] { return term.RowText(row).find(text) != std::string::npos; },
                      "row " + std::to_string(row) + " to show \"" + std::string(text) + "\"");
}

// The row of the screen that shows `text`, 0 for none.
int RowOf(const PtyTerminal& term, std::string_view text) {
  for (int row = 1; row <= term.Rows(); ++row)
    if (term.RowText(row).find(text) != std::string::npos) return row;
  return 0;
}

class Library : public ::testing::Test {
 protected:
  void Run(std::vector<std::string> args) {
    term.SetArguments(std::move(args));
    term.Start(dir.Path());
  }
  IssueDir dir;
  PtyTerminal term;
};

TEST_F(Library, FoldersInNaturalOrderOpenAsIssuesAndComeBack) {
  WriteIssue(dir.Path() / "run" / "Issue 10", "Tenth", "Welcome to ten");
  WriteIssue(dir.Path() / "run" / "Issue 2", "Second", "Welcome to two");
  Run({"run"});
  ASSERT_TRUE(RowHas(term, 1, "2 issues"));
  const int second = RowOf(term, "Second"), tenth = RowOf(term, "Tenth");
  EXPECT_TRUE(second == 2 && tenth == 3) << "Issue 2 before Issue 10\n" << term.Dump();
  EXPECT_NE(term.RowText(2).find("run/Issue 2"), std::string::npos) << term.RowText(2);
  EXPECT_TRUE(RowHas(term, 25, "Welcome to two"));

  term.Send(Down);
  ASSERT_TRUE(RowHas(term, 25, "Welcome to ten"));
  term.Send(Enter);  // the issue's menu, its welcome text below
  ASSERT_TRUE(RowHas(term, 5, "Tenth"));
  EXPECT_NE(RowOf(term, "1. The first article"), 0);
  term.Send(Enter);  // the first article
  ASSERT_TRUE(RowHas(term, 1, "Tenth one: a line about a zebra"));
  term.Send(Escape);
  ASSERT_TRUE(RowHas(term, 25, "Welcome to ten"));
  term.Send(Escape);  // back in the library, the same issue highlighted
  ASSERT_TRUE(RowHas(term, 1, "2 issues"));
  EXPECT_EQ(term.CellAt(3, 3).bgIndex, Blue) << "the bar left the issue\n" << term.Dump();
  EXPECT_TRUE(EndsWith(term, Escape, 0));
}

TEST_F(Library, TheListFollowsTheTerminalsHeight) {
  for (int n = 1; n <= 50; ++n)
    WriteIssue(dir.Path() / "run" / ("Issue " + std::to_string(n)), "Number " + std::to_string(n),
               "w" + std::to_string(n));
  Run({"run"});
  ASSERT_TRUE(RowHas(term, 23, "Number 22"));
  term.Resize(40, 80);
  ASSERT_TRUE(RowHas(term, 39, "\u2558"));  // the frame's corner on the row above the bar
  EXPECT_TRUE(RowHas(term, 38, "Number 37")) << "the taller list shows more";
  EXPECT_TRUE(RowHas(term, 40, "w1"));
  term.Resize(15, 80);
  ASSERT_TRUE(RowHas(term, 14, "\u2558"));
  EXPECT_TRUE(RowHas(term, 15, "w1"));
  EXPECT_TRUE(EndsWith(term, Escape, 0));
}

TEST_F(Library, ABrokenIssueIsMarkedAndSaysWhyInsteadOfEnding) {
  WriteIssue(dir.Path() / "run" / "A good one", "Good", "Hello");
  Write(dir.Path() / "run" / "B short image" / "KOVA.DAT",
        "1,1\r\nTITLE.BIN\r\nShort\r\nHi\r\nONE.TXT;One\r\n");
  Write(dir.Path() / "run" / "B short image" / "TITLE.BIN", std::string(100, 'x'));
  Run({"run"});
  ASSERT_TRUE(RowHas(term, 1, "2 issues"));
  const int broken = RowOf(term, "B short image");
  ASSERT_EQ(broken, 3) << term.Dump();
  EXPECT_NE(term.RowText(broken).find('!'), std::string::npos) << term.RowText(broken);
  term.Send(Down);
  ASSERT_TRUE(RowHas(term, 25, "Cannot be read"));
  term.Send(Enter);
  ASSERT_TRUE(RowHas(term, 25, "not 4000"));
  EXPECT_TRUE(RowHas(term, 1, "2 issues")) << "the library is still up";
  EXPECT_TRUE(EndsWith(term, Escape, 0));
}

TEST_F(Library, ArchivesOfEveryKindAreIssues) {
  const fs::path made = dir.Path() / "made";
  WriteIssue(made / "Zipped", "From a zip", "z");
  WriteIssue(made / "Tarred", "From a tarball", "t");
  WriteIssue(made / "Sevened", "From a 7z", "s");
  Pack(made, "Zipped", dir.Path() / "lib" / "zipped.zip");
  Pack(made, "Tarred", dir.Path() / "lib" / "tarred.tar.gz");
  Pack(made, "Sevened", dir.Path() / "lib" / "sevened.7z");
  fs::copy_file(KOVA_LHA_ISSUE, dir.Path() / "lib" / "older.lzh");
  Run({"lib"});
  ASSERT_TRUE(RowHas(term, 1, "4 issues"));
  for (const char* header : {"From a zip", "From a tarball", "From a 7z", "LHA issue"})
    EXPECT_NE(RowOf(term, header), 0) << header << "\n" << term.Dump();
  // Opened straight from the archive: the article's lines, nothing unpacked.
  const int zip = RowOf(term, "From a zip");
  for (int row = 2; row < zip; ++row) term.Send(Down);
  term.Send(Enter);
  term.Send(Enter);
  ASSERT_TRUE(RowHas(term, 1, "From a zip one: a line about a zebra"));
  EXPECT_FALSE(fs::exists(dir.Path() / "lib" / "Zipped"));
  term.Send(Escape);
  term.Send(Escape);
  ASSERT_TRUE(RowHas(term, 1, "4 issues"));
  EXPECT_TRUE(EndsWith(term, Escape, 0));
}

TEST_F(Library, AnArchiveOfOneIssueIsThatIssue) {
  WriteIssue(dir.Path() / "made" / "Only", "The only one", "Just this");
  Pack(dir.Path() / "made", "Only", dir.Path() / "only.zip");
  Run({"only.zip"});
  ASSERT_TRUE(RowHas(term, 5, "The only one"));
  EXPECT_TRUE(RowHas(term, 25, "Just this"));
  // Escape in its menu ends KOVA, as for a single issue.
  EXPECT_TRUE(EndsWith(term, Escape, 0));
}

TEST_F(Library, SearchFindsHitsAcrossIssuesAndOpensOne) {
  WriteIssue(dir.Path() / "run" / "Issue 1", "First", "w1");
  WriteIssue(dir.Path() / "run" / "Issue 2", "Second", "w2");
  Run({"run"});
  ASSERT_TRUE(RowHas(term, 1, "2 issues"));
  term.Send("s");
  ASSERT_TRUE(RowHas(term, 25, "Text to search for:"));
  term.Send("ZEBRA");
  term.Send(Enter);
  ASSERT_TRUE(RowHas(term, 25, "Searched 2 issues: 2 found"));
  const int first = RowOf(term, "First one: a line about a zebra");
  const int second = RowOf(term, "Second one: a line about a zebra");
  EXPECT_TRUE(first == 2 && second == 3) << term.Dump();
  EXPECT_NE(term.RowText(3).find("The first article"), std::string::npos) << term.RowText(3);
  term.Send(Down);
  term.Send(Enter);  // the second issue's article, the hit on the first row, highlighted
  ASSERT_TRUE(RowHas(term, 1, "Second one: a line about a zebra"));
  EXPECT_NE(term.CellAt(1, 1).bgIndex, Black) << "the hit is not highlighted\n" << term.Dump();
  term.Send(Escape);
  ASSERT_TRUE(RowHas(term, 3, "Second one"));
  term.Send(Escape);
  ASSERT_TRUE(RowHas(term, 1, "2 issues"));
  EXPECT_TRUE(EndsWith(term, Escape, 0));
}

TEST(LibraryState, ARunPicksUpWhereTheLastOneLeftOff) {
  IssueDir dir;
  WriteIssue(dir.Path() / "run" / "Issue 1", "First", "w1");
  WriteIssue(dir.Path() / "run" / "Issue 2", "Second", "w2");
  const std::string state = (dir.Path() / "state").string();
  {
    PtyTerminal term;
    term.SetEnv("XDG_STATE_HOME", state.c_str());
    term.SetArguments({"run"});
    term.Start(dir.Path());
    ASSERT_TRUE(RowHas(term, 1, "2 issues"));
    term.Send(Enter);
    ASSERT_TRUE(RowHas(term, 25, "w1"));
    term.Send(Down);
    term.Send(Enter);  // the second article, then a page on
    ASSERT_TRUE(RowHas(term, 1, "First two line 1"));
    term.Send("\x1b[6~");
    ASSERT_TRUE(RowHas(term, 1, "First two line 25"));
    term.Send(Escape);
    term.Send(Escape);
    ASSERT_TRUE(RowHas(term, 1, "2 issues"));
    ASSERT_TRUE(EndsWith(term, Escape, 0));
  }
  EXPECT_TRUE(fs::exists(fs::path(state) / "kova")) << "no state was written";
  PtyTerminal term;
  term.SetEnv("XDG_STATE_HOME", state.c_str());
  term.SetArguments({"run"});
  term.Start(dir.Path());
  ASSERT_TRUE(RowHas(term, 1, "2 issues"));
  term.Send(Enter);  // the menu on the article opened last, which opens where it was left
  ASSERT_TRUE(RowHas(term, 25, "w1"));
  term.Send(Enter);
  EXPECT_TRUE(RowHas(term, 1, "First two line 25"));
  term.Send(Escape);
  term.Send(Escape);
  ASSERT_TRUE(RowHas(term, 1, "2 issues"));
  EXPECT_TRUE(EndsWith(term, Escape, 0));
}

TEST_F(Library, OneArticleFileOpensInTheViewer) {
  Write(dir.Path() / "NOTE.TXT", "@X1Ein yellow on blue\r\nsecond line\r\n");
  Run({"NOTE.TXT"});
  ASSERT_TRUE(RowHas(term, 1, "in yellow on blue"));
  EXPECT_EQ(term.CellAt(1, 1).fgIndex, Yellow);
  EXPECT_EQ(term.CellAt(1, 1).bgIndex, Blue);
  EXPECT_TRUE(EndsWith(term, Escape, 0));
}

// --ice on the screen: bit 7 of a colour code is a bright background, not blinking text.
TEST_F(Library, IceShowsBitSevenAsABrightBackground) {
  Write(dir.Path() / "ART.TXT", "@X9Fice\r\n");
  for (const bool ice : {false, true}) {
    PtyTerminal screen;
    screen.SetArguments(ice ? std::vector<std::string>{"--ice", "ART.TXT"}
                            : std::vector<std::string>{"ART.TXT"});
    screen.Start(dir.Path());
    ASSERT_TRUE(RowHas(screen, 1, "ice"));
    const Cell cell = screen.CellAt(1, 1);
    EXPECT_EQ(cell.blink, !ice);
    EXPECT_EQ(cell.bgIndex, ice ? 63 : Blue) << "#5555FF's nearest, or plain blue";
    EXPECT_TRUE(EndsWith(screen, Escape, 0));
  }
}

}  // namespace
}  // namespace kova::e2e
