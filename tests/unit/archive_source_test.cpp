// An issue inside an archive: names found as in a directory issue, hostile entries refused
// and never opened, bombs stopped at the caps, broken archives reported, archives inside
// archives read through the outer one.
#include "platform/archive_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/unit/archive_maker.h"

namespace pf = kova::platform;
namespace kt = kova::testing;
using kt::ArchiveFormat;
using kt::File;
using kt::MadeEntry;
using pf::Found;

namespace {

// Puts the bytes in a new in-memory file and hands its descriptor to the source. The tests never
// close that descriptor themselves.
pf::ArchiveSource SourceOf(const std::string& bytes, const pf::ArchiveLimits& limits = {}) {
  return pf::ArchiveSource(kt::MemoryFileOf(bytes), limits);
}

// What Open gives for `name`, or nothing with errno kept.
std::optional<std::string> Opened(const pf::IssueSource& source, std::string_view name) {
  // The bytes are read from wherever the descriptor stands, so a match also shows that Open
  // returned it at the start of the entry. On failure nothing else runs before the return, which
  // leaves errno for the caller to check.
  const int fd = source.Open(name);
  if (fd < 0) return std::nullopt;
  return kt::ReadAllAndClose(fd);
}

// True if one line both begins with `start` and holds `words`. The two must meet in the same line,
// so a reason given for another entry does not count.
bool Lists(const std::vector<std::string>& refused, std::string_view start,
           std::string_view words) {
  return std::any_of(refused.begin(), refused.end(), [&](const std::string& r) {
    return r.starts_with(start) && r.find(words) != std::string::npos;
  });
}

// Bytes that do not pack: a damage to their packed form falls on them.
std::string Noise(std::size_t size) {
  // The seed is fixed, so each run damages the same bytes.
  std::string out(size, '\0');
  std::uint32_t state = 12345;
  for (char& c : out) {
    // Unsigned arithmetic wraps at 32 bits, which keeps the sequence defined. The first step gives
    // 3554416254; shifted right by 16 that is 54236, a multiple of 26, so the first letter is 'a'.
    state = state * 1103515245U + 12345U;
    c = static_cast<char>('a' + (state >> 16) % 26);
  }
  return out;
}

std::string Repeated(std::string_view unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// ---- Every format: entries found and read in any order --------------------------------

struct FormatCase {
  // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores,
  // and must differ from case to case.
  const char* what;
  ArchiveFormat format;
};

// Holds no state of its own. It only carries the format, and both FormatTest tests run once for
// each format in the list.
class FormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, OpensEveryEntryForwardsAndBack) {
  // 22 bytes 5000 times over make 110000 bytes, so this entry takes many reads of
  // ReadAllAndClose's 4096-byte block.
  const std::string big = Repeated("a line of an article\r\n", 5000);
  const std::vector<MadeEntry> entries = {File("KOVA.DAT", "1,1\r\n\r\nHeader\r\n"),
                                          File("ONE.TXT", "one\r\n"), File("BIG.TXT", big),
                                          File("sub/TWO.TXT", "two\r\n")};
  const pf::ArchiveSource source = SourceOf(kt::MakeArchive(GetParam().format, entries));
  ASSERT_TRUE(source.Recognised());
  ASSERT_EQ(source.Error(), "");
  // The first four names follow the archive's order. The last three each lie before the one just
  // opened, so the source has to go back for them.
  const std::vector<std::string> order = {"KOVA.DAT", "ONE.TXT", "BIG.TXT", "sub/TWO.TXT",
                                          "BIG.TXT",  "ONE.TXT", "KOVA.DAT"};
  for (const std::string& name : order) {
    // The result is used below without a check against end(), so a name added to `order` must also
    // be in `entries`.
    const auto made = std::find_if(entries.begin(), entries.end(),
                                   [&](const MadeEntry& e) { return e.name == name; });
    EXPECT_EQ(source.Look(name).found, Found::Exact) << name;
    EXPECT_EQ(source.Size(name), static_cast<long long>(made->bytes.size())) << name;
    EXPECT_EQ(Opened(source, name), made->bytes) << name << ": " << source.Why();
  }
  // The test makes no entry for the folder itself. It has to be known from "sub/TWO.TXT" alone and
  // still count as something that is not a file.
  EXPECT_EQ(source.Look("sub").found, Found::NotRegular);
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatTest,
                         ::testing::Values(FormatCase{"zip", ArchiveFormat::Zip},
                                           FormatCase{"sevenzip", ArchiveFormat::SevenZip},
                                           FormatCase{"tar", ArchiveFormat::Tar},
                                           FormatCase{"targz", ArchiveFormat::TarGz},
                                           FormatCase{"tarbz2", ArchiveFormat::TarBz2},
                                           FormatCase{"tarxz", ArchiveFormat::TarXz},
                                           FormatCase{"cpio", ArchiveFormat::Cpio},
                                           FormatCase{"iso9660", ArchiveFormat::Iso9660}),
                         [](const auto& testParam) { return std::string(testParam.param.what); });

// Counts the walks through the archive. The listing made on construction is the first, and opening
// A0 to A5 in order shares a second. A2 then lies behind A5 and needs a third, while A4 lies ahead
// of A2 and is reached in that same one.
TEST_P(FormatTest, ReadsOnFromTheLastEntryAndAgainOnlyToGoBack) {
  std::vector<MadeEntry> entries;
  for (int i = 0; i < 6; ++i) entries.push_back(File("A" + std::to_string(i), std::to_string(i)));
  const pf::ArchiveSource source = SourceOf(kt::MakeArchive(GetParam().format, entries));
  ASSERT_EQ(source.Passes(), 1U);
  for (const MadeEntry& e : entries) EXPECT_EQ(Opened(source, e.name), e.bytes);
  EXPECT_EQ(source.Passes(), 2U);
  EXPECT_EQ(Opened(source, "A2"), "2");
  EXPECT_EQ(Opened(source, "A4"), "4");
  EXPECT_EQ(source.Passes(), 3U);
}

TEST(LhaTest, ReadsAnLhaIssue) {
  // The archive comes from a fixture on disk because ArchiveFormat has no LHA writer to make one
  // with.
  const int fd = ::open(KOVA_UNIT_FIXTURES "/issue.lzh", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const pf::ArchiveSource source(fd);
  ASSERT_EQ(source.Error(), "");
  // Rebuilds the text of the fixture's article, so the wording, the 200 lines and the CR LF ends
  // here must stay equal to what the fixture holds.
  std::string article;
  for (int i = 1; i <= 200; ++i)
    article += "Line " + std::to_string(i) + " of an article kept in an LHA archive.\r\n";
  EXPECT_EQ(Opened(source, "art.txt"), article) << source.Why();
  EXPECT_EQ(Opened(source, "KOVA.DAT"),
            "1,1\r\n\r\nLHA issue\r\nWelcome\r\nART.TXT,An article\r\n");
}

// ---- Hostile entries ---------------------------------------------------------------------

struct HostileCase {
  const char* what;
  ArchiveFormat format;
  MadeEntry entry;
  const char* lookedUp;  // the name an index would give
  Found found;
  // Null means that the entry is harmless and the list of refused entries must be empty, as for
  // the plain folder.
  const char* refusedWords;  // in the listing of what is refused
};

// clang-format off
const HostileCase HostileCases[] = {
    {"absolute_name", ArchiveFormat::Tar, File("/etc/passwd", "root"), "etc/passwd",
     Found::Missing, "an absolute name"},
    {"absolute_name_looked_up", ArchiveFormat::Tar, File("/etc/passwd", "root"), "/etc/passwd",
     Found::Outside, "an absolute name"},
    {"parent_step", ArchiveFormat::Cpio, File("../EVIL.TXT", "evil"), "EVIL.TXT",
     Found::Missing, "a \"..\" step"},
    {"parent_step_inside", ArchiveFormat::Zip, File("sub/../../EVIL.TXT", "evil"), "EVIL.TXT",
     Found::Missing, "a \"..\" step"},
    {"symbolic_link", ArchiveFormat::Tar, {"LINK.TXT", "", AE_IFLNK, "/etc/passwd", ""},
     "LINK.TXT", Found::Outside, "a symbolic link to \"/etc/passwd\""},
    {"symbolic_link_in_zip", ArchiveFormat::Zip, {"LINK.TXT", "", AE_IFLNK, "KOVA.DAT", ""},
     "link.txt", Found::Missing, "a symbolic link to \"KOVA.DAT\""},
    {"hard_link", ArchiveFormat::Tar, {"HARD.TXT", "", AE_IFREG, "", "KOVA.DAT"}, "HARD.TXT",
     Found::Outside, "a hard link to \"KOVA.DAT\""},
    {"character_device", ArchiveFormat::Cpio, {"DEV.TXT", "", AE_IFCHR, "", ""}, "DEV.TXT",
     Found::NotRegular, "a device"},
    {"block_device", ArchiveFormat::Tar, {"DISK.TXT", "", AE_IFBLK, "", ""}, "DISK.TXT",
     Found::NotRegular, "a device"},
    {"fifo", ArchiveFormat::Cpio, {"FIFO.TXT", "", AE_IFIFO, "", ""}, "FIFO.TXT",
     Found::NotRegular, "a FIFO"},
    {"folder", ArchiveFormat::Zip, {"DIR.TXT/", "", AE_IFDIR, "", ""}, "DIR.TXT",
     Found::NotRegular, nullptr},
};
// clang-format on

class HostileTest : public ::testing::TestWithParam<HostileCase> {};

// The hostile entry stands between two ordinary ones, so the test sees both that it is refused and
// that the reader gets past it in either direction.
TEST_P(HostileTest, RefusedAndNeverOpened) {
  const HostileCase& c = GetParam();
  const pf::ArchiveSource source = SourceOf(
      kt::MakeArchive(c.format, {File("KOVA.DAT", "index"), c.entry, File("AFTER.TXT", "after")}));
  // A hostile entry is no error of the archive as a whole; the listing still goes through.
  ASSERT_EQ(source.Error(), "");
  // The answer depends on the name asked for. The tar's refused link gives Outside under its exact
  // name LINK.TXT, while the ZIP's, asked for as link.txt, gives Missing: a refused entry is not
  // offered as a match in another case.
  EXPECT_EQ(source.Look(c.lookedUp).found, c.found);
  // Cleared first, so that a value left by an earlier call cannot pass for the one Open sets.
  errno = 0;
  EXPECT_EQ(source.Open(c.lookedUp), -1);
  // The same errno is expected whether Look says Missing, Outside or NotRegular, so a caller of
  // Open sees a file that is not there.
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(source.Size(c.lookedUp), -1);
  if (c.refusedWords != nullptr) {
    // The line begins with the name as the archive stores it, not as it was looked up:
    // "/etc/passwd" is listed even where "etc/passwd" was asked for.
    EXPECT_TRUE(Lists(source.Refused(), "\"" + c.entry.name + "\": ", c.refusedWords))
        << ::testing::PrintToString(source.Refused());
  } else {
    EXPECT_EQ(source.Refused(), std::vector<std::string>{});
  }
  // The entries around it still open.
  EXPECT_EQ(Opened(source, "AFTER.TXT"), "after");
  // KOVA.DAT comes before both the hostile entry and the one just read, so this open has to go
  // back past them.
  EXPECT_EQ(Opened(source, "KOVA.DAT"), "index");
}

INSTANTIATE_TEST_SUITE_P(Entries, HostileTest, ::testing::ValuesIn(HostileCases),
                         [](const auto& testParam) { return std::string(testParam.param.what); });

// ---- Names -------------------------------------------------------------------------------

TEST(ArchiveNamesTest, FollowTheRuleOfADirectoryIssue) {
  // The order of the entries matters. "kova.txt" is stored before "Kova.Txt" and "Upper.txt"
  // before "UPPER.TXT", so a search that took the first match in the archive would fail the cases
  // below.
  const pf::ArchiveSource source = SourceOf(kt::MakeArchive(
      ArchiveFormat::Tar,
      {File("./KOVA.DAT", "index"), File("kova.txt", "lower"), File("Kova.Txt", "mixed"),
       File("sub/DEEP.TXT", "deep"), File("Upper.txt", "upper"), File("UPPER.TXT", "exact")}));
  ASSERT_EQ(source.Error(), "");
  struct Case {
    const char* name;
    Found found;
    // The name Look should return: the one asked for when the match is exact, even with "./" or
    // "//" in it, and the archive's own spelling when only the case differs. It is compared only
    // when something was found.
    const char* as;
  };
  const Case cases[] = {
      {"KOVA.DAT", Found::Exact, "KOVA.DAT"},
      {"./KOVA.DAT", Found::Exact, "./KOVA.DAT"},
      {"kova.dat", Found::OtherCase, "KOVA.DAT"},
      // The first in byte order of the names in another case.
      {"KOVA.TXT", Found::OtherCase, "Kova.Txt"},
      // The exact name first.
      {"UPPER.TXT", Found::Exact, "UPPER.TXT"},
      {"sub/DEEP.TXT", Found::Exact, "sub/DEEP.TXT"},
      {"sub//DEEP.TXT", Found::Exact, "sub//DEEP.TXT"},
      // No second look through a folder, as in a directory.
      {"sub/deep.txt", Found::Missing, ""},
      {"SUB/DEEP.TXT", Found::Missing, ""},
      {"sub", Found::NotRegular, ""},
      {"KOVA.DAT/", Found::Missing, ""},
      {"sub/../KOVA.DAT", Found::Outside, ""},
      {"NONE.TXT", Found::Missing, ""},
      {"", Found::Missing, ""},
  };
  for (const Case& c : cases) {
    const pf::LookUp found = source.Look(c.name);
    EXPECT_EQ(found.found, c.found) << c.name;
    if (found.There()) {
      EXPECT_EQ(found.name, c.as) << c.name;
    }
  }
  // Open must settle on the same entry as Look. "kova.txt" matches exactly, while "KOVA.TXT" has
  // two candidates and takes "Kova.Txt", since 'K' (0x4B) sorts before 'k' (0x6B).
  EXPECT_EQ(Opened(source, "kova.txt"), "lower");
  EXPECT_EQ(Opened(source, "KOVA.TXT"), "mixed");
}

TEST(ArchiveNamesTest, AnIssueInAFolderSeesOnlyItsFolder) {
  const pf::ArchiveSource archive = SourceOf(kt::MakeArchive(
      ArchiveFormat::Zip, {File("Issue 3/KOVA.DAT", "three"),
                           File("Issue 3/Art.txt", "art"),
                           File("Issue 4/KOVA.DAT", "four"),
                           {"Issue 4/LINK", "", AE_IFLNK, "../Issue 3/KOVA.DAT", ""},
                           File("TOP.TXT", "top")}));
  // A folder may be named with or without the closing slash; the two calls use one form each.
  const pf::ArchiveSource three = archive.Folder("Issue 3");
  const pf::ArchiveSource four = archive.Folder("Issue 4/");
  EXPECT_EQ(Opened(three, "KOVA.DAT"), "three");
  EXPECT_EQ(Opened(four, "kova.dat"), "four");
  // Asked for again after a read in the other folder, to show that two views of one archive used
  // in turn do not mix up their entries of the same name.
  EXPECT_EQ(Opened(three, "KOVA.DAT"), "three");
  // The search in another case works here although the full name in the archive has a folder in
  // it, because names are taken relative to the view's folder.
  EXPECT_EQ(three.Look("ART.TXT").found, Found::OtherCase);
  EXPECT_EQ(three.Look("TOP.TXT").found, Found::Missing);
  // TOP.TXT does exist one level up, so this shows the step out being refused rather than a file
  // being absent.
  EXPECT_EQ(three.Look("../TOP.TXT").found, Found::Outside);
  EXPECT_EQ(three.Refused(), std::vector<std::string>{});
  // The link is reported only by the view whose folder holds it, which is why the list for "Issue
  // 3" is empty.
  EXPECT_EQ(four.Refused().size(), 1U);
  EXPECT_EQ(archive.Look("Issue 3/KOVA.DAT").found, Found::Exact);
}

// ---- Encryption, caps, broken archives ------------------------------------------------------

TEST(ArchiveProblemsTest, AnEncryptedEntryIsThereButNotOpened) {
  kt::MakeOptions options;
  // Setting a passphrase makes MakeArchive encrypt the entries. The source is given none, so it
  // can read their names but not their contents.
  options.passphrase = "secret";
  const pf::ArchiveSource source = SourceOf(kt::MakeArchive(
      ArchiveFormat::Zip, {File("KOVA.DAT", "index"), File("ART.TXT", "article")}, options));
  ASSERT_EQ(source.Error(), "");
  EXPECT_EQ(source.Look("KOVA.DAT").found, Found::Exact);
  errno = 0;
  EXPECT_EQ(source.Open("KOVA.DAT"), -1);
  // EACCES, not ENOENT: the entry exists, and a caller can tell "locked" from "missing".
  EXPECT_EQ(errno, EACCES);
  EXPECT_NE(source.Why().find("encrypted"), std::string::npos) << source.Why();
  EXPECT_EQ(source.Size("ART.TXT"), -1);
  // ART.TXT has not been opened at this point, so its refusal does not depend on a failed Open.
  EXPECT_TRUE(Lists(source.Refused(), "\"ART.TXT\": ", "encrypted"));
}

TEST(ArchiveProblemsTest, AnEntryPastItsCapIsAProblem) {
  // A million zeros pack into a kilobyte or so.
  const std::string bomb = kt::MakeArchive(
      ArchiveFormat::Zip, {File("KOVA.DAT", "index"), File("BOMB.TXT", std::string(1 << 20, '\0')),
                           File("AFTER.TXT", "after")});
  // Keeps the test honest: the packed archive is far smaller than the cap set below, so only the
  // unpacked size can exceed it.
  ASSERT_LT(bomb.size(), 10000U);
  pf::ArchiveLimits limits;
  // 65536 bytes, a sixteenth of what BOMB.TXT unpacks to. The small entries around it stay well
  // below.
  limits.entryBytes = 64 * 1024;
  const pf::ArchiveSource source = SourceOf(bomb, limits);
  ASSERT_EQ(source.Error(), "");
  errno = 0;
  EXPECT_EQ(source.Open("BOMB.TXT"), -1);
  EXPECT_EQ(errno, EFBIG);
  EXPECT_NE(source.Why().find("more than 65536 bytes"), std::string::npos) << source.Why();
  EXPECT_EQ(source.Size("BOMB.TXT"), -1);
  // Stopping in the middle of an entry must leave the source able to reach the entries after it.
  EXPECT_EQ(Opened(source, "AFTER.TXT"), "after");
}

// The entry's real length is 100000 bytes while both of its headers are changed to say 5. Size
// repeats the header, and only Open, which unpacks the data, can notice the difference.
TEST(ArchiveProblemsTest, AnEntryLongerThanItsHeaderSaysDoesNotOpen) {
  std::string bytes = kt::MakeArchive(
      ArchiveFormat::Zip, {File("KOVA.DAT", "index"), File("LIAR.TXT", std::string(100000, 'z'))});
  // The second entry's size, in its local header and in the central directory, says 5.
  const std::size_t local = bytes.find("PK\x03\x04", 4);
  // The inner search finds KOVA.DAT's record in the central directory, and the outer one starts
  // just past its signature to find LIAR.TXT's.
  const std::size_t central = bytes.find("PK\x01\x02", bytes.find("PK\x01\x02") + 4);
  ASSERT_NE(local, std::string::npos);
  ASSERT_NE(central, std::string::npos);
  // The unpacked size lies 22 bytes into a local header and 24 into a central record, as four
  // bytes with the lowest first. The explicit length 4 is needed because the replacement contains
  // NULs.
  for (const std::size_t at : {local + 22, central + 24}) bytes.replace(at, 4, "\x05\0\0\0", 4);
  const pf::ArchiveSource source = SourceOf(bytes);
  ASSERT_EQ(source.Error(), "");
  EXPECT_EQ(source.Size("LIAR.TXT"), 5);
  errno = 0;
  EXPECT_EQ(source.Open("LIAR.TXT"), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(Opened(source, "KOVA.DAT"), "index");
}

TEST(ArchiveProblemsTest, ASparseFileEndsInItsHoleUnderTheCap) {
  MadeEntry sparse = File("HOLE.TXT", "data");
  // Four bytes of data and then a hole up to 100000, with nothing stored after it. The reader has
  // to fill the end itself.
  sparse.sparseSize = 100000;
  const std::string bytes = kt::MakeArchive(ArchiveFormat::Tar, {sparse, File("END.TXT", "end")});
  // The hole reads as 99996 zero bytes, so the length matches the size in the header and not the
  // data stored.
  EXPECT_EQ(Opened(SourceOf(bytes), "HOLE.TXT"), "data" + std::string(100000 - 4, '\0'));
  pf::ArchiveLimits limits;
  // Only 4 bytes are stored, but the hole counts towards the cap: 100000 is more than 65536.
  limits.entryBytes = 64 * 1024;
  const pf::ArchiveSource capped = SourceOf(bytes, limits);
  errno = 0;
  EXPECT_EQ(capped.Open("HOLE.TXT"), -1);
  EXPECT_EQ(errno, EFBIG);
  EXPECT_EQ(capped.Size("HOLE.TXT"), -1);
  EXPECT_EQ(Opened(capped, "END.TXT"), "end");
}

TEST(ArchiveProblemsTest, APassPastItsCapIsAProblem) {
  // In a compressed tar every entry before the one opened is unpacked on the way.
  std::vector<MadeEntry> entries;
  // Eight entries of 256 KiB put 2 MiB in front of LAST.TXT.
  for (int i = 0; i < 8; ++i)
    entries.push_back(File("PAD" + std::to_string(i), std::string(256 * 1024, '\0')));
  entries.push_back(File("LAST.TXT", "last"));
  pf::ArchiveLimits limits;
  // 1 MiB is less than the padding, so the cap is already met while listing, before anything is
  // opened.
  limits.passBytes = 1 << 20;
  const std::string packed = kt::MakeArchive(ArchiveFormat::TarGz, entries);
  const pf::ArchiveSource listed = SourceOf(packed, limits);
  EXPECT_NE(listed.Error().find("more than 1 MiB"), std::string::npos) << listed.Error();
  // After a failed listing nothing is found.
  EXPECT_EQ(listed.Look("LAST.TXT").found, Found::Missing);

  // 4 MiB leaves room for the 2 MiB of padding and the tar's headers, so both the listing and the
  // pass that opens LAST.TXT fit.
  limits.passBytes = 4 << 20;
  const pf::ArchiveSource source = SourceOf(packed, limits);
  ASSERT_EQ(source.Error(), "");
  EXPECT_EQ(Opened(source, "LAST.TXT"), "last") << source.Why();
}

TEST(ArchiveProblemsTest, TooManyEntriesAreAProblem) {
  pf::ArchiveLimits limits;
  // One fewer than the archive holds, so the third entry goes over.
  limits.entries = 2;
  const pf::ArchiveSource source = SourceOf(
      kt::MakeArchive(ArchiveFormat::Zip, {File("A", "a"), File("B", "b"), File("C", "c")}),
      limits);
  EXPECT_NE(source.Error().find("more than 2 entries"), std::string::npos) << source.Error();
  // A was read before the limit was met, yet it is not found: a listing cut short is not used in
  // part.
  EXPECT_EQ(source.Look("A").found, Found::Missing);
}

struct BrokenCase {
  const char* what;
  ArchiveFormat format;
  // Changes the finished archive in place and may shorten it.
  std::function<void(std::string&)> damage;
  bool listed;  // the listing goes through, and the open of the damaged entry fails
};

class BrokenTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenTest, TheErrorIsReportedAndNothingIsFound) {
  const BrokenCase& c = GetParam();
  // The first entry is long and packs poorly, so it takes up most of the archive and the damage
  // lands in it rather than in END.TXT.
  std::string bytes =
      kt::MakeArchive(c.format, {File("KOVA.DAT", Noise(40000)), File("END.TXT", "end")});
  c.damage(bytes);
  const pf::ArchiveSource source = SourceOf(bytes);
  // The start of the archive is intact in each case, so it is still known as an archive, unlike
  // the plain text in BytesOfNoArchiveAreNotRecognised.
  EXPECT_TRUE(source.Recognised());
  // The message must hold no control characters, line ends included. The cast keeps bytes from
  // 0x80 up from comparing as negative numbers.
  for (const char c2 : source.Error()) EXPECT_GE(static_cast<unsigned char>(c2), 0x20);
  if (!c.listed) {
    EXPECT_NE(source.Error(), "");
    EXPECT_EQ(source.Look("KOVA.DAT").found, Found::Missing);
    EXPECT_EQ(source.Open("KOVA.DAT"), -1);
    return;
  }
  EXPECT_EQ(source.Error(), "");
  errno = 0;
  // The failure shows in Open itself and not in a later read of the descriptor, because the entry
  // is unpacked before Open returns.
  EXPECT_EQ(source.Open("KOVA.DAT"), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_NE(source.Why(), "");
}

// ZIP and 7z keep their directory at the end, so losing the second half loses the list of entries.
void CutInHalf(std::string& bytes) { bytes.resize(bytes.size() / 2); }
// 600 bytes end well inside the first entry's packed data: 40000 letters of noise take many times
// that.
void CutToTheHeader(std::string& bytes) { bytes.resize(600); }
// Overwrites the bytes in the middle of the first entry's packed data.
void Scramble(std::string& bytes) {
  // Bytes 100 to 139 lie far from the directory at the end, which is why the listing still works.
  // Each is set to the low byte of its index times 37; at 100 that is 3700, stored as 116.
  for (std::size_t i = 100; i < 140 && i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 37);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, BrokenTest,
    ::testing::Values(BrokenCase{"zip_cut_in_half", ArchiveFormat::Zip, CutInHalf, false},
                      BrokenCase{"sevenzip_cut_in_half", ArchiveFormat::SevenZip, CutInHalf, false},
                      BrokenCase{"targz_cut_to_the_header", ArchiveFormat::TarGz, CutToTheHeader,
                                 false},
                      BrokenCase{"zip_scrambled_data", ArchiveFormat::Zip, Scramble, true}),
    [](const auto& testParam) { return std::string(testParam.param.what); });

TEST(ArchiveProblemsTest, BytesOfNoArchiveAreNotRecognised) {
  EXPECT_FALSE(
      SourceOf("1,1\r\nTITLE.BIN\r\nHeader\r\nWelcome\r\nART.TXT;An article\r\n").Recognised());
  EXPECT_FALSE(SourceOf("").Recognised());
  const pf::ArchiveSource text = SourceOf("plain text");
  // Unrecognised input also has an error text, so a caller that checks only Error() still notices
  // it.
  EXPECT_NE(text.Error(), "");
  EXPECT_EQ(text.Look("KOVA.DAT").found, Found::Missing);
}

// ---- An archive in an archive -------------------------------------------------------------

TEST(NestedArchiveTest, IsReadThroughTheOuterOne) {
  const std::string inner =
      kt::MakeArchive(ArchiveFormat::Zip, {File("KOVA.DAT", "inner index"), File("A.TXT", "a")});
  const pf::ArchiveSource outer = SourceOf(kt::MakeArchive(
      ArchiveFormat::TarGz, {File("README", "library"), File("Run/Issue 1.zip", inner)}));
  // Open returns the inner ZIP already unpacked from the compressed tar, as a descriptor that can
  // serve as the next source's input.
  const int fd = outer.Open("Run/Issue 1.zip");
  ASSERT_GE(fd, 0) << outer.Why();
  const pf::ArchiveSource nested(fd);
  ASSERT_EQ(nested.Error(), "");
  EXPECT_EQ(Opened(nested, "A.TXT"), "a");
  // KOVA.DAT was stored before A.TXT, so the inner archive has to be read from its start again
  // through that descriptor.
  EXPECT_EQ(Opened(nested, "kova.dat"), "inner index");
  // The outer source stays usable while the nested one is alive, here for an entry before the one
  // that was opened.
  EXPECT_EQ(Opened(outer, "README"), "library");
}

TEST(OpenArchiveFileTest, OpensRegularFilesOnly) {
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char dir[] = "/tmp/kova-archive-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const int dirFd = ::open(dir, O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dirFd, 0);
  // The file stays empty: OpenArchiveFile goes by the kind of file, not by what it holds.
  const int file = ::openat(dirFd, "A.ZIP", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  ::close(file);
  // The link points at a file that opens without trouble, so the ELOOP below is about the link
  // itself and not its target.
  ASSERT_EQ(::symlinkat("A.ZIP", dirFd, "LINK.ZIP"), 0);
  ASSERT_EQ(::mkfifoat(dirFd, "FIFO.ZIP", 0644), 0);
  const int fd = pf::OpenArchiveFile(dirFd, "A.ZIP");
  EXPECT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(pf::OpenArchiveFile(dirFd, "LINK.ZIP"), -1);
  EXPECT_EQ(errno, ELOOP);
  // Nobody has the FIFO open for writing, so an ordinary blocking open for reading would hang the
  // test here instead of failing.
  EXPECT_EQ(pf::OpenArchiveFile(dirFd, "FIFO.ZIP"), -1);
  EXPECT_EQ(errno, EINVAL);
  // rmdir removes only an empty directory, so the three names have to go first.
  for (const char* name : {"A.ZIP", "LINK.ZIP", "FIFO.ZIP"}) ::unlinkat(dirFd, name, 0);
  ::close(dirFd);
  ::rmdir(dir);
}

}  // namespace
