// The HTML export of libraries into a folder, and of single files onto a descriptor: the
// pages it makes and their names, what it refuses, and that nothing goes outside OUTDIR.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "authoring/html_export.h"
#include "library/library_issue.h"
#include "tests/unit/html_fixture.h"
#include "tests/unit/library_builder.h"
#include "tests/unit/memory_issue.h"

namespace kova {
namespace {

namespace fs = std::filesystem;
using library::LibraryIssue;

using testing::IssueBuilder;

// Gives each test its own folder under /tmp and an in-memory file that collects the messages, so a
// test can compare exit code, messages and written files without touching another test's output.
class HtmlExport : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kova-html-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    top = pattern;
    // Only named here, not created: the export has to make it, and a test that needs it to exist
    // beforehand creates it itself.
    outDir = top / "out";
    errFd = ::memfd_create("err", MFD_CLOEXEC);
  }
  void TearDown() override {
    ::close(errFd);
    // Removes a symbolic link itself and not its target, so links planted by a test are cleaned up
    // like files.
    fs::remove_all(top);
  }

  int Export(const std::vector<LibraryIssue>& issues, bool force = false) {
    return authoring::ExportHtmlLibrary(issues, {.outDir = outDir.string(), .force = force}, errFd);
  }
  std::string Err() { return testing::ContentsOf(errFd); }
  // A file that cannot be opened reads as an empty string, so a search in a missing page fails its
  // expectation instead of throwing.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Every file and folder below `dir`, as paths relative to it.
  static std::set<std::string> Tree(const fs::path& dir) {
    // A set, because the order of directory iteration is unspecified; comparing whole trees also
    // catches files that should not be there.
    std::set<std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      tree.insert(fs::relative(entry.path(), dir).string());
    return tree;
  }

  fs::path top, outDir;
  int errFd = -1;
};

TEST_F(HtmlExport, ALibraryAsFoldersOfPages) {
  const std::vector<LibraryIssue> issues = {
      IssueBuilder("Run/Issue 2").Article("NEWS.TXT", "news\r\n").Article("a.txt", "a\r\n").Done(),
      IssueBuilder("Run/Issue 1").Article("A.TXT", "@X1Fbig A\r\n").Done(),
  };
  ASSERT_EQ(Export(issues), 0) << Err();
  EXPECT_EQ(Err(), "");
  // The slash and the space in an issue's name both become underscores, so "Run/Issue 2" is one
  // folder and not two nested ones. Article names keep their case and extension and get .html
  // after them.
  const std::set<std::string> expected = {"index.html",
                                          "Run_Issue_2",
                                          "Run_Issue_2/index.html",
                                          "Run_Issue_2/NEWS.TXT.html",
                                          "Run_Issue_2/a.txt.html",
                                          "Run_Issue_1",
                                          "Run_Issue_1/index.html",
                                          "Run_Issue_1/A.TXT.html"};
  EXPECT_EQ(Tree(outDir), expected);
  // The library lists the issues in the order given, each linking its page.
  const std::string library = Read(outDir / "index.html");
  const std::size_t second = library.find("<a href=\"Run_Issue_2/index.html\">Run/Issue 2</a>");
  const std::size_t first = library.find("<a href=\"Run_Issue_1/index.html\">Run/Issue 1</a>");
  // Both positions must be real before they are compared: npos is the largest size_t, so a missing
  // Issue 1 link would otherwise pass as coming later.
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(second, first);
  // An issue's page links its articles and the library; an article links its neighbours.
  const std::string menu = Read(outDir / "Run_Issue_2/index.html");
  EXPECT_NE(menu.find("<a href=\"NEWS.TXT.html\">"), std::string::npos);
  EXPECT_NE(menu.find("<a href=\"a.txt.html\">"), std::string::npos);
  EXPECT_NE(menu.find("href=\"../index.html\""), std::string::npos);
  const std::string news = Read(outDir / "Run_Issue_2/NEWS.TXT.html");
  // Neighbours follow the order in which the articles were added, so a.txt comes after NEWS.TXT.
  EXPECT_NE(news.find("<a id=\"next\" href=\"a.txt.html\""), std::string::npos);
  EXPECT_NE(news.find("<a id=\"up\" href=\"index.html\""), std::string::npos);
  EXPECT_EQ(testing::ScreenRows(news).front().substr(0, 4), "news");
}

// Two names a file system that ignores case takes for one stay two files.
TEST_F(HtmlExport, NamesThatDifferOnlyInCaseStayApart) {
  const std::vector<LibraryIssue> issues = {
      IssueBuilder("issue").Article("a.txt", "small\r\n").Article("A.TXT", "LARGE\r\n").Done(),
      IssueBuilder("ISSUE").Article("B.TXT", "b\r\n").Done(),
  };
  ASSERT_EQ(Export(issues), 0) << Err();
  EXPECT_TRUE(fs::exists(outDir / "issue/a.txt.html"));
  // The first name keeps its form and the later one gets -2 before .html. Folders follow the same
  // rule, which makes ISSUE into ISSUE-2, while B.TXT inside it has no rival and stays as it is.
  EXPECT_TRUE(fs::exists(outDir / "issue/A.TXT-2.html"));
  EXPECT_TRUE(fs::exists(outDir / "ISSUE-2/B.TXT.html"));
  EXPECT_EQ(testing::ScreenRows(Read(outDir / "issue/A.TXT-2.html")).front().substr(0, 5), "LARGE");
  // The menu has to link the name actually given to the file, not one derived again from the
  // article's name.
  const std::string menu = Read(outDir / "issue/index.html");
  EXPECT_NE(menu.find("<a href=\"A.TXT-2.html\">"), std::string::npos);
}

TEST_F(HtmlExport, AnExistingOutdirOnlyWithForce) {
  fs::create_directory(outDir);
  std::ofstream(outDir / "mine.txt") << "kept";
  const std::vector<LibraryIssue> issues = {IssueBuilder("I").Article("A.TXT", "a").Done()};
  EXPECT_EQ(Export(issues), 73);
  EXPECT_EQ(Err(), "kova: " + outDir.string() + ": is there already (--force writes into it)\n");
  // The refusal comes before anything is written: the folder still holds just the file that was
  // there.
  EXPECT_EQ(Tree(outDir), std::set<std::string>{"mine.txt"});
  // With force it is written into, and what was there of the export's is written afresh.
  std::ofstream(outDir / "index.html") << "old";
  EXPECT_EQ(Export(issues, true), 0);
  EXPECT_TRUE(fs::exists(outDir / "I/A.TXT.html"));
  EXPECT_EQ(Read(outDir / "mine.txt"), "kept");
  EXPECT_NE(Read(outDir / "index.html"), "old");
}

TEST_F(HtmlExport, OutdirThatCannotBeMade) {
  // Two levels of parents are missing. The export does not create them, so making the last folder
  // fails and the system's own reason ends the message.
  outDir = top / "no" / "such" / "out";
  EXPECT_EQ(Export({IssueBuilder("I").Article("A.TXT", "a").Done()}), 73);
  EXPECT_EQ(Err(), "kova: " + outDir.string() + ": cannot be made: No such file or directory\n");
}

// Links planted in OUTDIR lead nowhere: a linked file is replaced, never written through,
// and a linked folder is refused.
TEST_F(HtmlExport, NothingIsWrittenOutsideOutdir) {
  const fs::path outside = top / "outside";
  fs::create_directories(outside / "dir");
  std::ofstream(outside / "file") << "outside";
  fs::create_directories(outDir / "I");
  // Both links sit on names this export writes, the library's index and the article's page.
  // Opening either for writing in the usual way would follow it and overwrite the file outside.
  fs::create_symlink(outside / "file", outDir / "index.html");
  fs::create_symlink(outside / "file", outDir / "I" / "A.TXT.html");
  const std::vector<LibraryIssue> issues = {IssueBuilder("I").Article("A.TXT", "a").Done()};
  EXPECT_EQ(Export(issues, true), 0) << Err();
  EXPECT_EQ(Read(outside / "file"), "outside");
  EXPECT_FALSE(fs::is_symlink(outDir / "index.html"));
  EXPECT_FALSE(fs::is_symlink(outDir / "I" / "A.TXT.html"));
  EXPECT_NE(Read(outDir / "I" / "A.TXT.html").find("<html"), std::string::npos);

  // The earlier run left a real folder here, which must go before a link can take its name.
  fs::remove_all(outDir / "I");
  fs::create_directory_symlink(outside / "dir", outDir / "I");
  EXPECT_EQ(Export(issues, true), 73);
  EXPECT_NE(Err().find("kova: " + (outDir / "I").string() + ": cannot be opened: "),
            std::string::npos)
      << Err();
  // Checked as well as the exit code, since a page could have been written through the link before
  // the failure was reported.
  EXPECT_TRUE(fs::is_empty(outside / "dir"));
  EXPECT_EQ(Read(outside / "file"), "outside");
}

TEST_F(HtmlExport, WhatCannotBeReadIsListedAndTheRestWritten) {
  const std::vector<LibraryIssue> issues = {
      IssueBuilder("Gone").Broken("has no index KOVA.DAT").Done(),
      IssueBuilder("Half").Article("A.TXT", "a\r\n").Entry("LOST.TXT").Done(),
  };
  // One unreadable item decides the exit code, but the export still goes through the remaining
  // issues and articles. Messages come in library order, with a lost article named as
  // issue/article.
  EXPECT_EQ(Export(issues), 66);
  EXPECT_EQ(Err(),
            "kova: Gone: has no index KOVA.DAT\n"
            "kova: Half/LOST.TXT: is not there\n");
  // A broken issue gets no folder at all, unlike a lost article, which keeps a page in its issue's
  // folder.
  EXPECT_FALSE(fs::exists(outDir / "Gone"));
  EXPECT_TRUE(fs::exists(outDir / "Half/A.TXT.html"));
  // The lost article has its page, which says why; the library lists the broken issue.
  EXPECT_NE(Read(outDir / "Half/LOST.TXT.html").find("This article cannot be shown: is not there"),
            std::string::npos);
  const std::string library = Read(outDir / "index.html");
  EXPECT_NE(library.find("<li>Gone: Issue of Gone (has no index KOVA.DAT)</li>"), std::string::npos)
      << library;
}

// Adds a second in-memory file that stands for standard output, since these exports write one page
// to a descriptor. Input files go straight into the test's top folder.
class HtmlExportFile : public HtmlExport {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = top / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  int outFd = -1;
  void SetUp() override {
    HtmlExport::SetUp();
    outFd = ::memfd_create("out", MFD_CLOEXEC);
  }
  void TearDown() override {
    ::close(outFd);
    // The base removes the folder and closes its own descriptor, so it runs last here as it ran
    // first in SetUp.
    HtmlExport::TearDown();
  }
};

TEST_F(HtmlExportFile, OneArticleAsAPage) {
  // The last line has no line break and must still become a row. Its colour code takes no cells,
  // so "second" fills 6 columns and 74 blanks complete the 80.
  const std::string path = Write("ART.TXT", "first\r\n@X4Fsecond");
  EXPECT_EQ(authoring::ExportHtmlArticle(path, false, outFd, errFd), 0);
  const std::string page = testing::ContentsOf(outFd);
  EXPECT_NE(page.find("<h1>" + path + "</h1>"), std::string::npos);
  const std::vector<std::string> rows = testing::ScreenRows(page);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], "second" + std::string(74, ' '));
  EXPECT_EQ(Err(), "");
}

TEST_F(HtmlExportFile, ErrorsOfTheSingleFileExports) {
  const std::string missing = (top / "MISSING.TXT").string();
  EXPECT_EQ(authoring::ExportHtmlArticle(missing, false, outFd, errFd), 66);
  EXPECT_EQ(Err(), "kova: " + missing + ": No such file or directory\n");
  // Every write to /dev/full fails with "No space left on device", which gives a write error
  // without filling a disk.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  EXPECT_EQ(authoring::ExportHtmlArticle(Write("A.TXT", "a"), false, full, errFd), 74);
  // Searched for and not compared whole, because the message about the missing file went to the
  // same descriptor earlier.
  EXPECT_NE(Err().find("kova: standard output: No space left on device\n"), std::string::npos);
  // The output is still the full device, so 65 and not 74 shows that the two-byte image is refused
  // before a failed write can decide the result.
  EXPECT_EQ(authoring::ExportHtmlImage(Write("SHORT.BIN", "xy"), false, full, errFd), 65);
  ::close(full);
}

TEST_F(HtmlExportFile, ATitleImageAsAPage) {
  // 80 columns by 25 rows at two bytes a cell, character first and attribute second, make 4000
  // bytes. The letters repeat every 26 cells, so row 0 begins ABC and row 1, starting at cell 80,
  // begins with C.
  std::string image(4000, '\0');
  for (std::size_t cell = 0; cell < 2000; ++cell) {
    image[2 * cell] = static_cast<char>('A' + cell % 26);
    image[2 * cell + 1] = static_cast<char>(0x9E);
  }
  EXPECT_EQ(authoring::ExportHtmlImage(Write("TITLE.BIN", image), true, outFd, errFd), 0);
  const std::string page = testing::ContentsOf(outFd);
  const std::vector<std::string> rows = testing::ScreenRows(page);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0].substr(0, 3), "ABC");
  // With ice the blink bit is a bright background: one run a row, in yellow on bright blue.
  EXPECT_EQ(testing::Count(page, "<span class=\"fE b9\">"), 25u);
  // The class k marks blinking, which must not appear when the high bit is taken as part of the
  // background.
  EXPECT_EQ(page.find(" k\""), std::string::npos);
}

}  // namespace
}  // namespace kova
