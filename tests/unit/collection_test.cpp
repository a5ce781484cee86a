// The walk of a library's paths: folders and archives of issues, archives in archives,
// the depth and entry bounds, links out of the tree, natural order, broken issues.
#include "library/collection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/unit/archive_maker.h"

namespace fs = std::filesystem;
namespace kl = kova::library;
namespace kt = kova::testing;
using kt::ArchiveFormat;
using kt::File;
using kt::MadeEntry;

namespace {

// The third line is what the walk reads back as MenuHeader, so a test can tell issues apart by
// title. The title also makes the index bytes, and so their digest, differ from issue to issue.
std::string IndexOf(const std::string& title) {
  return "1,1\r\nTITLE.BIN\r\n" + title + "\r\nWelcome\r\nART.TXT;The article of " + title + "\r\n";
}

// The files of an issue named `title`: its index, a title image and an article.
std::vector<MadeEntry> IssueFiles(const std::string& title, const std::string& folder = "",
                                  std::size_t imageBytes = 4000) {
  // Without a folder the names have no prefix, which puts the issue at the root of an archive.
  const std::string at = folder.empty() ? "" : folder + "/";
  return {File(at + "KOVA.DAT", IndexOf(title)),
          File(at + "TITLE.BIN", std::string(imageBytes, 'x')),
          File(at + "ART.TXT", "Article of " + title + "\r\n")};
}

// The first list is taken by value, so appending to it leaves the caller's list as it was.
std::vector<MadeEntry> Both(std::vector<MadeEntry> a, const std::vector<MadeEntry>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Gives each test a fresh temporary directory to build its tree in. Tests name files relative to
// it, and Wheres and Find translate between those names and the full paths the walk reports.
class CollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the real
    // directory name is known only after the call.
    std::string pattern = (fs::temp_directory_path() / "kova-library-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    top_ = pattern;
  }
  // remove_all deletes a symbolic link itself and not its target, so the tests that link to
  // /etc/passwd or to a sibling folder leave those targets alone.
  void TearDown() override { fs::remove_all(top_); }

  std::string Path(const std::string& rel) const { return (top_ / rel).string(); }
  void Write(const std::string& rel, const std::string& bytes) const {
    fs::create_directories((top_ / rel).parent_path());
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before a walk starts.
    std::ofstream(top_ / rel, std::ios::binary) << bytes;
  }
  void WriteIssue(const std::string& folder, const std::string& title,
                  std::size_t imageBytes = 4000) const {
    for (const MadeEntry& e : IssueFiles(title, folder, imageBytes)) Write(e.name, e.bytes);
  }
  void WriteArchive(const std::string& rel, ArchiveFormat format,
                    const std::vector<MadeEntry>& entries, const kt::MakeOptions& options = {}) {
    Write(rel, kt::MakeArchive(format, entries, options));
  }

  // The Where of each issue, the top folder's path left out.
  std::vector<std::string> Wheres(const kl::Collection& c) const {
    std::vector<std::string> wheres;
    // The extra 1 drops the slash after the top folder. A path outside the top folder is kept
    // whole.
    for (const kl::LibraryIssue& i : c.issues)
      wheres.push_back(
          i.Where.substr(i.Where.starts_with(top_.string()) ? top_.string().size() + 1 : 0));
    return wheres;
  }

  // The pointer leads into c.issues, so it is good only while that collection lives unchanged. It
  // is null when no issue has this path.
  const kl::LibraryIssue* Find(const kl::Collection& c, const std::string& rel) const {
    for (const kl::LibraryIssue& i : c.issues)
      if (i.Where == Path(rel)) return &i;
    return nullptr;
  }

  fs::path top_;
};

// What the issue's article holds, opened afresh as Enter opens it.
std::string ArticleOf(const kl::LibraryIssue& issue) {
  // Failures come back as text instead of stopping the test, so a failed comparison prints the
  // reason. The article is stored as ART.TXT and asked for as art.txt, which makes every call a
  // check that names match whatever their case.
  std::string why;
  const std::unique_ptr<kova::platform::IssueSource> source = issue.Open(why);
  if (source == nullptr) return "cannot open: " + why;
  const int fd = source->Open("art.txt");
  if (fd < 0) return "no article";
  return kt::ReadAllAndClose(fd);
}

TEST_F(CollectionTest, AFolderOfIssuesInNaturalOrder) {
  // The issues are written out of order, and one has a lower-case name: a plain byte comparison
  // would put "Issue 10" first and "issue 1" last.
  WriteIssue("lib/Issue 10", "Ten");
  WriteIssue("lib/Issue 2", "Two");
  WriteIssue("lib/issue 1", "One");
  Write("lib/README.TXT", "not an issue");
  const kl::Collection c = kl::WalkPaths({Path("lib")});
  ASSERT_EQ(c.paths.size(), 1U);
  EXPECT_EQ(c.paths[0].kind, kl::PathKind::Library);
  EXPECT_EQ(Wheres(c), (std::vector<std::string>{"lib/issue 1", "lib/Issue 2", "lib/Issue 10"}));
  for (const kl::LibraryIssue& issue : c.issues) {
    EXPECT_TRUE(issue.Readable()) << issue.Broken;
    EXPECT_EQ(issue.Read.issue.ArticleCount, 1);
    EXPECT_EQ(issue.Refused, std::vector<std::string>{});
  }
  const kl::LibraryIssue& two = c.issues[1];
  EXPECT_EQ(two.Read.issue.MenuHeader, "Two");
  // The digest is taken over the raw bytes of the index, line ends included, not over the parsed
  // fields.
  EXPECT_EQ(two.IndexDigest, kl::Fnv1a(IndexOf("Two")));
  EXPECT_NE(c.issues[0].IndexDigest, two.IndexDigest);
  EXPECT_EQ(ArticleOf(two), "Article of Two\r\n");
}

TEST_F(CollectionTest, FoldersArchivesAndArchivesInArchives) {
  WriteIssue("lib/Series/1999/Issue 1", "Folder");
  WriteArchive("lib/Issue 5.zip", ArchiveFormat::Zip, IssueFiles("Zip at root"));
  WriteArchive("lib/Multi.7z", ArchiveFormat::SevenZip,
               Both(IssueFiles("Seven", "Issue 7"), IssueFiles("Eight", "Issue 8")));
  // The inner archive is built in memory first, because its bytes become the content of an entry
  // in the outer one.
  const std::string inner = kt::MakeArchive(ArchiveFormat::Zip, IssueFiles("Nested"));
  WriteArchive("lib/Nested.tar.gz", ArchiveFormat::TarGz,
               {File("README", "x"), File("Run/Issue 9.zip", inner)});
  // An issue in a folder of an archive keeps that folder in its path even when it is the only one
  // there; an issue at the root, as in Issue 5.zip, has the archive's own path.
  WriteArchive("lib/Only.zip", ArchiveFormat::Zip, IssueFiles("Only folder", "Issue 11"));
  Write("lib/notes.txt", "a stray text");

  const kl::Collection c = kl::WalkPaths({Path("lib")});
  EXPECT_EQ(Wheres(c),
            (std::vector<std::string>{"lib/Issue 5.zip", "lib/Multi.7z/Issue 7",
                                      "lib/Multi.7z/Issue 8", "lib/Nested.tar.gz/Run/Issue 9.zip",
                                      "lib/Only.zip/Issue 11", "lib/Series/1999/Issue 1"}));
  const std::vector<std::string> headers = {"Zip at root", "Seven",       "Eight",
                                            "Nested",      "Only folder", "Folder"};
  // Both sizes bound the loop, since the failed EXPECT_EQ above does not end the test and the
  // lists could then differ in length.
  for (std::size_t i = 0; i < c.issues.size() && i < headers.size(); ++i) {
    EXPECT_TRUE(c.issues[i].Readable()) << c.issues[i].Where << ": " << c.issues[i].Broken;
    EXPECT_EQ(c.issues[i].Read.issue.MenuHeader, headers[i]);
    EXPECT_EQ(ArticleOf(c.issues[i]), "Article of " + headers[i] + "\r\n");
  }
}

TEST_F(CollectionTest, WhatEachPathIs) {
  WriteIssue("Issue", "Folder");
  // An archive with one issue counts as an Issue and one with two as a Library, even though both
  // keep their issues in folders.
  WriteArchive("one.zip", ArchiveFormat::Zip, IssueFiles("One", "Issue 1"));
  WriteArchive("two.zip", ArchiveFormat::Zip,
               Both(IssueFiles("One", "Issue 1"), IssueFiles("Two", "Issue 2")));
  WriteIssue("lib/A", "A");
  Write("ARTICLE.TXT", "An article\r\n");
  const kl::Collection c =
      kl::WalkPaths({Path("Issue/"), Path("one.zip"), Path("two.zip"), Path("lib"),
                     Path("ARTICLE.TXT"), Path("none"), "/dev/null"});
  std::vector<kl::PathKind> kinds;
  for (const kl::PathFound& p : c.paths) kinds.push_back(p.kind);
  EXPECT_EQ(kinds, (std::vector<kl::PathKind>{kl::PathKind::Issue, kl::PathKind::Issue,
                                              kl::PathKind::Library, kl::PathKind::Library,
                                              kl::PathKind::ArticleFile, kl::PathKind::Missing,
                                              kl::PathKind::Unreadable}));
  // The issues of all paths are sorted together, so lib/A comes before one.zip although it was
  // given later. The article file, the missing path and the device add no issue.
  EXPECT_EQ(Wheres(c), (std::vector<std::string>{"Issue", "lib/A", "one.zip/Issue 1",
                                                 "two.zip/Issue 1", "two.zip/Issue 2"}));
}

TEST_F(CollectionTest, GoesFourLevelsDown) {
  WriteIssue("lib/a/b/c/Four", "Four");
  WriteIssue("lib/a/b/c/d/Five", "Five");
  // The archive counts as a level like a folder: a, Deep.zip, x and Four make 4, while y pushes
  // Five to 5.
  WriteArchive("lib/a/Deep.zip", ArchiveFormat::Zip,
               Both(IssueFiles("Z4", "x/Four"), IssueFiles("Z5", "x/y/Five")));
  const kl::Collection c = kl::WalkPaths({Path("lib")});
  EXPECT_EQ(Wheres(c), (std::vector<std::string>{"lib/a/b/c/Four", "lib/a/Deep.zip/x/Four"}));
  EXPECT_NE(std::find_if(c.notes.begin(), c.notes.end(),
                         [](const std::string& n) {
                           return n.find("a/b/c/d/Five: more than 4 levels down") !=
                                  std::string::npos;
                         }),
            c.notes.end())
      << ::testing::PrintToString(c.notes);

  kl::WalkLimits shallow;
  // One level reaches only lib/a, which has no index of its own.
  shallow.depth = 1;
  // A path in which the walk finds no issue is one without an index.
  const kl::Collection none = kl::WalkPaths({Path("lib")}, shallow);
  EXPECT_EQ(Wheres(none), std::vector<std::string>{"lib"});
  EXPECT_TRUE(none.issues[0].Broken.starts_with("KOVA.DAT: is not there")) << none.issues[0].Broken;
}

TEST_F(CollectionTest, DoesNotFollowALinkOutOfTheTree) {
  WriteIssue("outside/Issue", "Outside");
  WriteIssue("lib/In", "Inside");
  // The link text is resolved from lib, where the link lies, so both links lead to real issues and
  // only the rule against following them keeps these out of the list.
  ASSERT_EQ(::symlink("../outside/Issue", Path("lib/Out").c_str()), 0);
  ASSERT_EQ(::symlink("../outside", Path("lib/OutDir").c_str()), 0);
  const kl::Collection c = kl::WalkPaths({Path("lib")});
  EXPECT_EQ(Wheres(c), std::vector<std::string>{"lib/In"});
  EXPECT_EQ(std::count_if(c.notes.begin(), c.notes.end(),
                          [](const std::string& n) {
                            return n.find("a symbolic link: not followed") != std::string::npos;
                          }),
            2);
  // The issue's folder swapped for a link after the walk is not opened either.
  fs::rename(Path("lib/In"), Path("In.moved"));
  ASSERT_EQ(::symlink("../outside/Issue", Path("lib/In").c_str()), 0);
  std::string why;
  // Open looks at the tree again instead of relying on what the walk saw, so it meets the link now
  // standing at lib/In.
  EXPECT_EQ(c.issues[0].Open(why), nullptr);
  EXPECT_NE(why, "");
}

TEST_F(CollectionTest, BrokenIssuesAreListedWithTheirProblem) {
  // One byte short of the 4000 a title image must have.
  WriteIssue("lib/Short", "Short", 3999);
  WriteIssue("lib/Linked", "Linked");
  // The real index has to go first, because symlink fails when the name already exists.
  fs::remove(Path("lib/Linked/KOVA.DAT"));
  ASSERT_EQ(::symlink("/etc/passwd", Path("lib/Linked/KOVA.DAT").c_str()), 0);
  std::string cut = kt::MakeArchive(ArchiveFormat::Zip, IssueFiles("Cut"));
  // A zip file keeps its directory of entries at the end, so the first half alone has lost it.
  cut.resize(cut.size() / 2);
  Write("lib/Cut.zip", cut);
  kt::MakeOptions secret;
  secret.passphrase = "secret";
  WriteArchive("lib/Secret.zip", ArchiveFormat::Zip, IssueFiles("Secret"), secret);
  // The issue in this archive is complete; the link beside it is refused on its own and must not
  // make the issue unreadable.
  WriteArchive("lib/Refusing.tar", ArchiveFormat::Tar,
               Both(IssueFiles("Refusing"), {{"LINK.TXT", "", AE_IFLNK, "/etc/passwd", ""}}));
  WriteArchive("lib/NoIndex.zip", ArchiveFormat::Zip, {File("ART.TXT", "x")});

  // NoIndex.zip is also given as a path of its own, since a path in which no issue is found is
  // listed as one without an index.
  const kl::Collection c = kl::WalkPaths({Path("lib"), Path("lib/NoIndex.zip")});
  struct Case {
    const char* where;
    const char* broken;  // how the problem starts, or "" for none
  };
  const Case cases[] = {
      {"lib/Short", "TITLE.BIN: title image of 3999 bytes, not 4000"},
      {"lib/Linked", "KOVA.DAT: leads out of the issue"},
      {"lib/Cut.zip", "the archive cannot be read: "},
      {"lib/Secret.zip", "KOVA.DAT: encrypted: KOVA cannot read it"},
      {"lib/Refusing.tar", ""},
      {"lib/NoIndex.zip", "KOVA.DAT: is not there"},
  };
  for (const Case& k : cases) {
    const kl::LibraryIssue* issue = Find(c, k.where);
    ASSERT_NE(issue, nullptr) << k.where << " in " << ::testing::PrintToString(Wheres(c));
    EXPECT_TRUE(issue->Broken.starts_with(k.broken)) << k.where << ": " << issue->Broken;
    // An empty prefix matches any text, so for Refusing.tar the check above passes whatever Broken
    // holds, and this one proves that there is no problem.
    EXPECT_EQ(issue->Readable(), *k.broken == '\0') << k.where;
  }
  const kl::LibraryIssue* refusing = Find(c, "lib/Refusing.tar");
  ASSERT_NE(refusing, nullptr);
  EXPECT_EQ(refusing->Refused,
            std::vector<std::string>{
                "\"LINK.TXT\": a symbolic link to \"/etc/passwd\": links are not followed"});
  EXPECT_EQ(ArticleOf(*refusing), "Article of Refusing\r\n");
  std::string why;
  // An issue listed as broken can still be asked to open; it gives null and a reason instead of a
  // source.
  EXPECT_EQ(Find(c, "lib/Cut.zip")->Open(why), nullptr);
  EXPECT_NE(why, "");
}

TEST_F(CollectionTest, StopsAfterTheEntriesItMayLookAt) {
  // Thirty folders with three files each come to 120 entries, well over the bound of 40.
  for (int i = 0; i < 30; ++i) WriteIssue("lib/Issue " + std::to_string(i), "I");
  kl::WalkLimits few;
  few.entries = 40;
  const kl::Collection c = kl::WalkPaths({Path("lib")}, few);
  // Only an upper limit is checked, so the test does not depend on which entries are counted or in
  // what order they are met.
  EXPECT_LT(c.issues.size(), 30U);
  EXPECT_NE(std::find_if(c.notes.begin(), c.notes.end(),
                         [](const std::string& n) {
                           return n.starts_with("the walk stops after 40 entries");
                         }),
            c.notes.end());
}

TEST(NaturalOrderTest, DigitsByValueLettersIgnoringCase) {
  struct Case {
    const char* a;
    const char* b;
    // The expected result of NaturalLess(a, b). Many pairs appear both ways round, so a comparison
    // that answers true in both directions fails. The pair of very long numbers exceeds 64 bits,
    // so it cannot be compared through an ordinary integer.
    bool less;
  };
  // clang-format off
  const Case cases[] = {
      {"Issue 2",      "Issue 10",     true},
      {"Issue 10",     "Issue 2",      false},
      {"issue 3",      "Issue 4",      true},
      {"ISSUE 5",      "issue 4",      false},
      {"Issue 9.zip",  "Issue 10",     true},
      {"a",            "B",            true},
      {"Vol 2/No 10",  "Vol 10/No 2",  true},
      {"Vol 2/No 10",  "Vol 2/No 9",   false},
      {"x007",         "x7",           true},   // equal values: by their bytes
      {"x7",           "x007",         false},
      {"x07",          "x8",           true},
      {"Issue",        "Issue 1",      true},
      {"Issue 1",      "Issue",        false},
      {"same",         "same",         false},
      {"Same",         "same",         true},   // equal ignoring case: by their bytes
      {"99999999999999999999", "100000000000000000000", true},
      {"2024-12",      "2024-2",       false},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(kl::NaturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

// std::sort needs such an order, and its behaviour is undefined without one. The names mix the
// cases likely to clash: letters differing only in case, leading zeros, digits against letters,
// and names that begin other names.
TEST(NaturalOrderTest, IsAStrictWeakOrder) {
  std::vector<std::string> names = {"a10", "A2", "a2", "a02", "b", "B1",   "a",    "a 1",
                                    "1",   "01", "10", "_x",  "~", "a10b", "a10a", "a9z"};
  std::sort(names.begin(), names.end(), kl::NaturalLess);
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_FALSE(kl::NaturalLess(names[i], names[i])) << names[i];
    // Each later name is compared with each earlier one, not just with its neighbour: 120 pairs
    // for 16 names. A comparison that is not transitive can look right between neighbours and fail
    // further apart.
    for (std::size_t j = i + 1; j < names.size(); ++j)
      EXPECT_FALSE(kl::NaturalLess(names[j], names[i])) << names[j] << " before " << names[i];
  }
}

// FNV-1a XORs each byte in before multiplying, so empty input gives the bare start value, and a
// single byte is enough to tell it from FNV-1, which multiplies first.
TEST(DigestTest, IsTheFnv1aOfTheBytes) {
  EXPECT_EQ(kl::Fnv1a(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(kl::Fnv1a("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(kl::Fnv1a("foobar"), 0x85944171f73967e8ULL);
}

}  // namespace
