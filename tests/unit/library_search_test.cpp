// The search across a library's articles, on small libraries of issues held in memory, and
// the --search writer on top of it.
#include "library/library_search.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "authoring/library_grep.h"
#include "library/library_issue.h"
#include "tests/unit/library_builder.h"
#include "tests/unit/memory_issue.h"

namespace kova {
namespace {

using library::FoldedText;
using library::LibraryIssue;
using library::LibrarySearch;
using library::SearchHit;
using library::SearchSkip;

// What FindIn gives when the text is not in the line; a short name keeps the table of cases
// readable.
constexpr std::size_t None = std::string_view::npos;

using testing::IssueBuilder;

// A hit as the test keeps it.
struct Found {
  std::size_t issue;
  int article;
  long line;
  std::string shown;
  std::size_t column;
  // Compares every field, which lets whole vectors of hits be checked with one EXPECT_EQ.
  bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Found& f) {
  return os << "issue " << f.issue << " article " << f.article << " line " << f.line << " col "
            << f.column << " \"" << f.shown << "\"";
}

// Copies the shown text into a string of its own, so that the record can be kept after the
// callback has returned.
Found Keep(const SearchHit& hit) {
  return {hit.Issue, hit.Article, hit.Line, std::string(hit.Shown), hit.Column};
}

// The whole search at once: its hits and skips.
struct Outcome {
  std::vector<Found> hits;
  std::vector<std::string> skips;  // "issue/article name: why"
  library::SearchProgress progress;
};

// A skip of a whole issue has article 0 and no name, which gives "0/0 : KOVA.DAT: no index"; one
// of a single article reads "1/2 MISSING.TXT: " and the reason.
std::string Describe(const SearchSkip& skip) {
  return std::to_string(skip.Issue) + "/" + std::to_string(skip.Article) + " " + skip.Name + ": " +
         skip.Why;
}

// Gathers everything through the two callbacks. The one for hits returns true each time, because
// false would end the search.
Outcome SearchAll(const std::vector<LibraryIssue>& issues, std::string_view text) {
  Outcome outcome;
  LibrarySearch search(
      issues, text,
      [&](const SearchHit& hit) {
        outcome.hits.push_back(Keep(hit));
        return true;
      },
      [&](const SearchSkip& skip) { outcome.skips.push_back(Describe(skip)); });
  search.Run();
  EXPECT_TRUE(search.Done());
  outcome.progress = search.Progress();
  return outcome;
}

// An article of `count` lines "line N", with `text` put at the end of the lines listed.
std::string NumberedLines(long count, const std::vector<long>& marked, const std::string& text) {
  std::string bytes;
  for (long n = 1; n <= count; ++n) {
    bytes += "line " + std::to_string(n);
    for (long m : marked) {
      if (m == n) bytes += " " + text;
    }
    bytes += "\r\n";
  }
  return bytes;
}

// Several tests count on the four lines with "needle" in here. Around them are the other shapes: a
// line with two matches, a last line without a line end, an issue without a match and an empty
// article.
std::vector<LibraryIssue> ThreeIssues() {
  return {IssueBuilder("Run/Issue 1")
              .Article("A.TXT", "nothing here\r\nthe Needle first\r\n")
              .Article("B.TXT", "needle twice: NEEDLE\r\nno\r\nend needle")
              .Done(),
          IssueBuilder("Run/Issue 2").Article("C.TXT", "plain\r\nplain\r\n").Done(),
          IssueBuilder("Run/Issue 3.zip")
              .Article("D.TXT", "a\r\nb\r\nc nEEdle\r\n")
              .Article("E.TXT", "")
              .Done()};
}

TEST(LibrarySearch, HitsComeInLibraryOrderWithTheirPlaces) {
  const std::vector<LibraryIssue> issues = ThreeIssues();
  const Outcome outcome = SearchAll(issues, "needle");
  // A line gives one hit, at its first match: "needle twice: NEEDLE" appears once, at column 0.
  // The second issue has no hit but still counts as done below.
  const std::vector<Found> expected = {
      {0, 1, 2, "the Needle first", 4},
      {0, 2, 1, "needle twice: NEEDLE", 0},
      {0, 2, 3, "end needle", 4},
      {2, 1, 3, "c nEEdle", 2},
  };
  EXPECT_EQ(outcome.hits, expected);
  EXPECT_TRUE(outcome.skips.empty());
  EXPECT_EQ(outcome.progress.IssuesDone, 3u);
  EXPECT_EQ(outcome.progress.IssuesTotal, 3u);
  EXPECT_EQ(outcome.progress.Hits, 4u);
}

TEST(LibrarySearch, NothingForAnEmptyTextOrAMiss) {
  const std::vector<LibraryIssue> issues = ThreeIssues();
  // "needles" and "plainer" are each one step longer than a word that is there, so a match that
  // stopped early would show. The issues still count as done, even for the empty text.
  for (const char* text : {"", "needles", "plainer"}) {
    const Outcome outcome = SearchAll(issues, text);
    EXPECT_TRUE(outcome.hits.empty()) << text;
    EXPECT_EQ(outcome.progress.IssuesDone, 3u) << text;
  }
}

TEST(FoldedText, FindsTheTextIgnoringCaseByTheFoldingOnly) {
  // clang-format off
  const struct { std::string line, text; std::size_t at; } cases[] = {
      {"Hello World", "world", 6},
      {"hello world", "WORLD", 6},
      {"aAb", "ab", 1},                    // the first candidate fails, its other case holds
      {"AaAab", "aab", 2},
      {"qaQbQ", "qb", 2},                  // candidates in both cases of a later character
      {"room 12", "Room 12", 0},
      {"2 room 12", "ROOM 12", 2},         // a character before the first start is no start
      {"room 1", "room 12", None},
      {"xyz", "xyz", 0},
      {"xy", "xyz", None},
      {"\x80" "a", "\x87" "A", 0},          // Ç finds ç
      {"\x9A" "ber", "\x81" "BER", 0},      // ü and Ü
      {"caf\x90", "CAF\x82", 0},            // É and é
      {"\x8E\x8F\x92\x99\xA5", "\x84\x86\x91\x94\xA4", 0},  // Ä Å Æ Ö Ñ and their small ones
      {"cafe", "caf\x82", None},            // e is not é
      {"caf\x82", "cafe", None},
      {"\xA0", "A", None},                  // á has no capital: not A, not a
      {"\xA0", "a", None},
      {"\x83", "A", None},                  // â neither
      {"[", "{", None},                     // the bytes beside the letters stay apart
      {"@", "`", None},
      {"", "a", None},
      {"abc", "", None},                    // the empty text is nowhere
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(FoldedText(c.text).FindIn(c.line), c.at) << '"' << c.line << "\" / " << c.text;
  }
  // The result counts from the beginning of the line and not from the start given: the match at 0
  // is passed over and the next is at 4.
  EXPECT_EQ(FoldedText("ab").FindIn("ab xAB", 1), 4u);  // from a later start
  EXPECT_EQ(FoldedText("ab").FindIn("ab", 1), None);
}

TEST(LibrarySearch, MatchesTheLineAsThePageShowsIt) {
  // The colour codes are taken out before the comparison, so "ab@X1Fcd" is searched as "abcd" and
  // a match may run across a code.
  const std::vector<LibraryIssue> issues = {
      IssueBuilder("I")
          .Article("A.TXT",
                   "ab@X1Fcd\r\nx@X4Fy\r\nuse @ here\r\n@X07@X1E\r\nlone @b\r\n=A@X0EBCD\r\n")
          .Done()};
  // Columns count shown characters only. The sixth line shows as "=ABCD", so its match is at 1,
  // and the code in the middle of it adds nothing.
  const std::vector<Found> abcd = {{0, 1, 1, "abcd", 0}, {0, 1, 6, "=ABCD", 1}};
  EXPECT_EQ(SearchAll(issues, "abcd").hits, abcd);
  EXPECT_EQ(SearchAll(issues, "ABCD").hits, abcd);
  // A code is not text: neither it nor its digits are found.
  for (const char* text : {"@X", "@x", "X1F", "1f", "@X4F"}) {
    EXPECT_TRUE(SearchAll(issues, text).hits.empty()) << text;
  }
  EXPECT_EQ(SearchAll(issues, "xy").hits, (std::vector<Found>{{0, 1, 2, "xy", 0}}));
  // A lone "@" is text.
  EXPECT_EQ(SearchAll(issues, "@b").hits, (std::vector<Found>{{0, 1, 5, "lone @b", 5}}));
}

TEST(LibrarySearch, KeepsTheViewersLineRules) {
  // With 250 characters in front, "x hit" ends exactly at 255 and is found, while "xx hit" puts
  // its last letter at 256 and is not. The line is cut there, but the search goes on with the next
  // one.
  const std::string before(250, '.');
  // clang-format off
  const struct { const char* name; std::string bytes; std::vector<long> lines; } cases[] = {
      {"line 10000 is searched, 10001 is not", NumberedLines(10001, {10000, 10001}, "hit"), {10000}},
      {"0x1A ends the text", std::string("hit\r\n\x1A" "hit\r\n"), {1}},
      {"0x1A inside a line", std::string("a hit\x1A" "hit\r\nhit"), {1}},
      {"a lone LF is a character", "one\nhit\rhit", {1, 2}},
      {"CR LF is one line end", "x\r\nhit\r\n", {2}},
      {"a hit that ends at 255 is found", before + "x hit" + "tail", {1}},
      {"a hit across 255 is not", before + "xx hit", {}},
      {"a hit past 255 is not", before + std::string(40, '.') + "hit\r\nhit", {2}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<LibraryIssue> issues = {IssueBuilder("I").Article("A.TXT", c.bytes).Done()};
    std::vector<long> lines;
    // Searched in capitals while the files have small letters; only the line numbers are compared,
    // since the cases are about where lines begin and end.
    for (const Found& hit : SearchAll(issues, "HIT").hits) lines.push_back(hit.line);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(LibrarySearch, PassesOverWhatCannotBeReadAndSearchesTheRest) {
  IssueBuilder broken("Broken");
  // The file behind the broken issue does contain the text, so a search that opened it anyway
  // would show an extra hit.
  broken.Article("A.TXT", "hit\r\n").Broken("KOVA.DAT: no index");
  IssueBuilder trouble("Trouble");
  trouble.Article("A.TXT", "hit in A\r\n")
      .Entry("MISSING.TXT")
      .Article("LOCKED.TXT", "hit\r\n")
      .Article("DIR.TXT", "hit\r\n")
      .Entry("")
      .Entry("OUT.TXT")
      .Article("Z.TXT", "hit in Z\r\n");
  // Article has already given these files their entries, so they keep the numbers 3 and 4. Now the
  // first fails on opening with EACCES, and the other fails with EISDIR.
  trouble.Files().PutUnopenable("LOCKED.TXT", EACCES);
  trouble.Files().PutUnreadable("DIR.TXT");
  trouble.Files().Refuse("OUT.TXT", platform::Found::Outside);
  LibraryIssue gone = IssueBuilder("Gone").Article("A.TXT", "hit\r\n").Done();
  // The record itself looks sound; the trouble comes only when the search opens the issue. Open
  // then returns null and leaves the reason in its argument, which becomes the text of the skip.
  gone.Open = [](std::string& why) -> std::unique_ptr<platform::IssueSource> {
    why = "the archive cannot be read again";
    return nullptr;
  };
  const std::vector<LibraryIssue> issues = {
      broken.Done(), trouble.Done(), gone,
      IssueBuilder("Last").Article("A.TXT", "last hit\r\n").Done()};

  const Outcome outcome = SearchAll(issues, "hit");
  // An article keeps its number in the menu whatever is passed over before it: Z.TXT is still the
  // seventh, after five that could not be searched.
  const std::vector<Found> expected = {
      {1, 1, 1, "hit in A", 0}, {1, 7, 1, "hit in Z", 0}, {3, 1, 1, "last hit", 5}};
  EXPECT_EQ(outcome.hits, expected);
  const std::vector<std::string> skips = {
      "0/0 : KOVA.DAT: no index",
      "1/2 MISSING.TXT: " + index::WhyNotThere(platform::Found::Missing),
      "1/3 LOCKED.TXT: cannot be read: " + std::string(std::strerror(EACCES)),
      "1/4 DIR.TXT: cannot be read: " + std::string(std::strerror(EISDIR)),
      "1/5 : article 5 has no file name",
      "1/6 OUT.TXT: " + index::WhyNotThere(platform::Found::Outside),
      "2/0 : the archive cannot be read again",
  };
  EXPECT_EQ(outcome.skips, skips);
  // The seven skips are counted in two ways: the issue marked broken before the search is the one
  // here, and the other six are five articles and the issue that would not open.
  EXPECT_EQ(outcome.progress.Broken, 1u);
  EXPECT_EQ(outcome.progress.Skipped, 6u);
  EXPECT_EQ(outcome.progress.IssuesDone, 4u);
}

// The entries differ only in case or not at all and lead to the same file, so its line is reported
// once, under the first entry.
TEST(LibrarySearch, AFileTwoEntriesNameIsSearchedOnce) {
  const std::vector<LibraryIssue> issues = {
      IssueBuilder("I").Article("A.TXT", "hit\r\n").Entry("a.txt").Entry("A.TXT").Done()};
  EXPECT_EQ(SearchAll(issues, "hit").hits, (std::vector<Found>{{0, 1, 1, "hit", 0}}));
}

TEST(LibrarySearch, StoppingKeepsWhatWasFound) {
  const std::vector<LibraryIssue> issues = ThreeIssues();
  std::vector<Found> hits;
  LibrarySearch search(issues, "needle", [&](const SearchHit& hit) {
    hits.push_back(Keep(hit));
    // Gives false at the second hit, which ends the search. That hit is still kept and counted,
    // and as both come from the first issue, no issue is done yet.
    return hits.size() < 2;
  });
  search.Run();
  EXPECT_TRUE(search.Done());
  EXPECT_FALSE(search.Step(100));
  EXPECT_EQ(hits.size(), 2u);
  EXPECT_EQ(search.Progress().Hits, 2u);
  EXPECT_EQ(search.Progress().IssuesDone, 0u);

  // Stopped between slices, as the screen's Escape does.
  hits.clear();
  LibrarySearch slices(issues, "needle", [&](const SearchHit& hit) {
    hits.push_back(Keep(hit));
    return true;
  });
  // The smallest budget stops soon after the first hit; the empty body is meant, as Step does the
  // work in the condition.
  while (hits.empty() && slices.Step(1)) {
  }
  slices.Stop();
  EXPECT_FALSE(slices.Step(100));
  EXPECT_EQ(hits.size(), 1u);
}

TEST(LibrarySearch, SlicesFindWhatOneRunFinds) {
  std::vector<LibraryIssue> issues = ThreeIssues();
  issues.push_back(
      IssueBuilder("Long").Article("L.TXT", NumberedLines(300, {7, 299}, "needle")).Done());
  // The run in one piece is the measure for the slices: four hits from the three issues and two
  // from the long article.
  const Outcome whole = SearchAll(issues, "needle");
  ASSERT_EQ(whole.hits.size(), 6u);
  for (std::size_t budget : {1u, 2u, 3u, 7u, 64u}) {
    std::vector<Found> hits;
    LibrarySearch search(issues, "needle", [&](const SearchHit& hit) {
      hits.push_back(Keep(hit));
      return true;
    });
    std::size_t lastDone = 0;
    std::size_t slices = 0;
    // Step returns false when the search is over, so that last call is not counted in `slices`.
    while (search.Step(budget)) {
      ++slices;
      EXPECT_GE(search.Progress().IssuesDone, lastDone);
      lastDone = search.Progress().IssuesDone;
      // Checked between slices, where a screen would read the progress: the count must match the
      // hits already handed over.
      EXPECT_EQ(search.Progress().Hits, hits.size());
    }
    EXPECT_EQ(hits, whole.hits) << "budget " << budget;
    EXPECT_EQ(search.Progress().IssuesDone, issues.size());
    // A slice ends within its budget: over 300 lines, a small one takes many.
    EXPECT_GE(slices, 300 / budget) << "budget " << budget;
  }
}

// The --search writer, its output and errors read back.
class SearchWriter : public ::testing::Test {
 protected:
  // The writer gets files in memory, which take any amount of output without a reader, where a
  // pipe could fill up and block. Given another outFd, it writes there and `out` comes back empty;
  // that descriptor stays the caller's to close.
  int Run(const std::vector<LibraryIssue>& issues, std::string_view text, int outFd = -1) {
    const int ownOut = ::memfd_create("out", MFD_CLOEXEC);
    const int errFd = ::memfd_create("err", MFD_CLOEXEC);
    const int result = authoring::SearchLibrary(issues, text, outFd < 0 ? ownOut : outFd, errFd);
    out = ReadBack(ownOut);
    err = ReadBack(errFd);
    return result;
  }

  // Goes back to the start first, because the writer left the offset behind its last byte. It also
  // closes the descriptor, so each one can be read back only once.
  static std::string ReadBack(int fd) {
    std::string bytes;
    char buffer[4096];
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
  }

  std::string out, err;
};

TEST_F(SearchWriter, WritesEachHitAsPlaceLineAndText) {
  const std::vector<LibraryIssue> issues = {
      IssueBuilder("Run/Issue 3.zip")
          .Article("ART1.TXT", "x\r\n@X1Fthe \x82t\x82 Hit\x1B[2J\r\n")
          .Done(),
      IssueBuilder("Run/M\xC3\xA4rz\x1B").Article("NOTES.TXT", "hit\r\n").Done()};
  // The article's bytes are turned into UTF-8: 0x82 becomes é, the colour code goes, and the
  // escape byte is written as an arrow, so "[2J" stays plain text and does not clear a terminal.
  EXPECT_EQ(Run(issues, "hit"), 0);
  // The line as --text writes it; the path's UTF-8 kept, its control bytes as glyphs.
  EXPECT_EQ(out,
            "Run/Issue 3.zip/ART1.TXT:2: the \xC3\xA9t\xC3\xA9 Hit\xE2\x86\x90[2J\n"
            "Run/M\xC3\xA4rz\xE2\x86\x90/NOTES.TXT:1: hit\n");
  EXPECT_EQ(err, "");
}

// A search that ran without trouble but found nothing gives 1 and writes nothing; the empty text
// counts as finding nothing.
TEST_F(SearchWriter, NothingFoundIsOne) {
  EXPECT_EQ(Run(ThreeIssues(), "haystack"), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(Run(ThreeIssues(), ""), 1);
}

// The 66 wins over the 0 for a hit, yet the hit is still written. A caller can use the output and
// still learn that it is not complete.
TEST_F(SearchWriter, WhatWasNotSearchedIsNamedAndSixtySix) {
  IssueBuilder trouble("Lib/Two");
  trouble.Article("A.TXT", "hit\r\n").Entry("GONE.TXT");
  const std::vector<LibraryIssue> issues = {
      IssueBuilder("Lib/One").Article("A.TXT", "no\r\n").Broken("KOVA.DAT: no index").Done(),
      trouble.Done()};
  EXPECT_EQ(Run(issues, "hit"), 66);
  EXPECT_EQ(out, "Lib/Two/A.TXT:1: hit\n");
  // The messages come in library order. One about a whole issue names only its place; one about an
  // article adds the file's name.
  EXPECT_EQ(err, "kova: Lib/One: KOVA.DAT: no index\nkova: Lib/Two/GONE.TXT: " +
                     index::WhyNotThere(platform::Found::Missing) + "\n");
}

TEST_F(SearchWriter, AnOutputThatCannotBeWrittenIsSeventyFour) {
  // Writing to /dev/full fails with ENOSPC. The text searched for must have hits, or there would
  // be nothing to write and no error to see.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  EXPECT_EQ(Run(ThreeIssues(), "needle", full), 74);
  ::close(full);
  EXPECT_EQ(err, std::string("kova: standard output: ") + std::strerror(ENOSPC) + "\n");
}

}  // namespace
}  // namespace kova
