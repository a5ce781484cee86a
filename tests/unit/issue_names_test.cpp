// Names from the index resolved beneath the issue directory: links that stay inside work,
// links that lead out count as missing files, by the kernel's openat2 and by the user-space
// walk used where the kernel has none, in the current directory and in one held by its
// descriptor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>

#include "platform/files.h"
#include "platform/issue_source.h"
#include "tests/unit/name_rule_cases.h"

namespace pf = kova::platform;
namespace fs = std::filesystem;

namespace {

// The first test parameter. Each fixture's SetUp turns it into the flag for
// SetKernelBeneathLookup, so one table of names runs through both look-ups and has to give the
// same answers in each.
enum class Lookup { Kernel, Walk };

// Must stay in the namespace of the enum: googletest finds it by argument-dependent lookup when it
// prints the parameters of a failed test.
std::ostream& operator<<(std::ostream& out, Lookup l) {
  return out << (l == Lookup::Kernel ? "openat2" : "user-space walk");
}

// Where the source finds the issue: the current directory, or a descriptor of the issue
// directory while the current one is the directory above it, which holds a decoy of each
// file.
enum class Root { Current, Descriptor };

std::ostream& operator<<(std::ostream& out, Root r) {
  return out << (r == Root::Current ? "current directory" : "directory descriptor");
}

// One name asked of the source. The text in `what` also becomes part of the test's name, with
// anything but letters and digits turned into "_", so two cases must still differ after that
// change.
struct NameCase {
  const char* what;
  const char* name;
  const char* content;  // what the open file holds; nullptr: not there
};

std::ostream& operator<<(std::ostream& out, const NameCase& c) { return out << c.what; }

constexpr NameCase Cases[] = {
    {"plain file", "PLAIN.TXT", "plain"},
    {"case-insensitive match", "mixed.TXT", "mixed"},
    {"file in a subdirectory", "sub/DEEP.TXT", "deep"},
    {"link to a file inside", "INSIDE.LNK", "plain"},
    {"link matched ignoring case", "inside.lnk", "plain"},
    {"link to a file in a subdirectory", "DEEP.LNK", "deep"},
    {"link that goes down and back up", "UPDOWN.LNK", "plain"},
    {"file through a link to a subdirectory", "INDIR.LNK/DEEP.TXT", "deep"},
    {"chain of links ending inside", "GOOD1.LNK", "plain"},
    {"link to /etc/services", "ETC.LNK", nullptr},
    {"link outside matched ignoring case", "etc.lnk", nullptr},
    {"absolute link even to a file inside", "ABSIN.LNK", nullptr},
    {"relative link out of the issue", "UP.LNK", nullptr},
    {"chain of links ending outside", "BAD1.LNK", nullptr},
    {"link to a directory outside", "OUTDIR.LNK", nullptr},
    {"file through a link to a directory outside", "OUTDIR.LNK/SECRET.TXT", nullptr},
    {"link to a directory inside", "INDIR.LNK", nullptr},
    {"dangling link", "DANGLING.LNK", nullptr},
    {"link to itself", "LOOP.LNK", nullptr},
    {"directory", "sub", nullptr},
    {"FIFO", "FIFO", nullptr},
    {"link to a FIFO", "FIFO.LNK", nullptr},
    {"trailing slash on a file", "PLAIN.TXT/", nullptr},
    // The first match in byte order leads out; the next one is a file of the issue.
    {"link outside skipped in the case-insensitive match", "Aaa.txt", "aaa"},
};

// An issue directory beside a directory it must not reach, entered for the test.
class IssueNamesTest : public ::testing::TestWithParam<std::tuple<Lookup, Root, NameCase>> {
 protected:
  // Builds the tree, then chooses the directory to stand in, then the look-up. A failed ASSERT
  // here skips the test body, but TearDown still runs.
  void SetUp() override {
    // Taken before the first ASSERT, because TearDown goes back to it even when SetUp stops early.
    previousDir_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "kova-names-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so the directory's path can be copied
    // from `pattern` only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    top_ = pattern;
    const fs::path issue = top_ / "issue";
    fs::create_directories(issue / "sub");
    fs::create_directories(top_ / "outside");
    // The file outside really exists. A link that leads to it would open if it were followed, so a
    // miss shows the link was refused and not just dangling.
    Write(top_ / "outside" / "SECRET.TXT", "secret");
    // From here the relative names in Write, mkfifo and symlink fall inside the issue.
    fs::current_path(issue);

    Write("PLAIN.TXT", "plain");
    // On disk the case differs from both "mixed.TXT" and "MIXED.TXT", so an exact open of the name
    // asked for fails and only the case-insensitive match can find it.
    Write("Mixed.Txt", "mixed");
    Write("sub/DEEP.TXT", "deep");
    // Lives beside the link AAA.TXT, so the temporary directory has to be on a case-sensitive file
    // system. "Aaa.txt" equals neither name exactly; "A" sorts before "a", so the link is met
    // first and must be passed over.
    Write("aaa.txt", "aaa");
    // A plain blocking open of a FIFO for reading waits for a writer, and none comes here: a
    // source that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo("FIFO", 0644), 0);
    // Each pair is the link and its target, and a relative target counts from the link's own
    // directory. GOOD1.LNK goes to sub/GOOD2.LNK, from there up to INSIDE.LNK and on to PLAIN.TXT.
    // BAD1.LNK goes through INDIR.LNK to sub/BAD2.LNK, up to UP.LNK, and only that last step
    // leaves the issue.
    const std::pair<const char*, std::string> links[] = {
        {"INSIDE.LNK", "PLAIN.TXT"},
        {"DEEP.LNK", "sub/DEEP.TXT"},
        {"UPDOWN.LNK", "sub/../PLAIN.TXT"},
        {"INDIR.LNK", "sub"},
        {"GOOD1.LNK", "sub/GOOD2.LNK"},
        {"sub/GOOD2.LNK", "../INSIDE.LNK"},
        {"ETC.LNK", "/etc/services"},
        {"ABSIN.LNK", (issue / "PLAIN.TXT").string()},
        {"UP.LNK", "../outside/SECRET.TXT"},
        {"BAD1.LNK", "INDIR.LNK/BAD2.LNK"},
        {"sub/BAD2.LNK", "../UP.LNK"},
        {"OUTDIR.LNK", "../outside"},
        {"DANGLING.LNK", "NOWHERE.TXT"},
        {"LOOP.LNK", "LOOP.LNK"},
        {"FIFO.LNK", "FIFO"},
        {"AAA.TXT", "../outside/SECRET.TXT"},
    };
    // symlink takes the target first, the reverse of the pair. It doesn't check that the target
    // exists, so the links can be made in any order, and the dangling one and the loop can be made
    // at all.
    for (const auto& [link, target] : links) ASSERT_EQ(::symlink(target.c_str(), link), 0) << link;
    // With a descriptor the current directory must not matter. A look-up that used it would read
    // "decoy" for PLAIN.TXT, or find a plain file where ETC.LNK and "sub" are expected to be
    // missing.
    if (std::get<Root>(GetParam()) == Root::Descriptor) {
      fs::current_path(top_);
      for (const char* decoy : {"PLAIN.TXT", "Mixed.Txt", "INSIDE.LNK", "ETC.LNK", "sub"})
        Write(top_ / decoy, "decoy");
    }
    pf::SetKernelBeneathLookup(std::get<Lookup>(GetParam()) == Lookup::Kernel);
  }

  void TearDown() override {
    // The setting is not part of a source and outlasts the test, so it is put back for the tests
    // that follow.
    pf::SetKernelBeneathLookup(true);
    fs::current_path(previousDir_);
    // remove_all deletes a symbolic link itself and does not follow it, so /etc/services is left
    // alone. The process has already left the directory being removed.
    fs::remove_all(top_);
  }

  // The ASSERT needs a function returning void, and on failure it leaves only Write: SetUp goes
  // on, with the failure recorded.
  static void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
  }

  fs::path top_;
  fs::path previousDir_;
};

// Look and Open have to agree on every name. Whatever the cause of a miss, be it a link out, a
// loop, a directory or a FIFO, the caller sees the same -1 and ENOENT.
TEST_P(IssueNamesTest, ResolvesBeneathTheIssue) {
  const NameCase& c = std::get<NameCase>(GetParam());
  const bool there = c.content != nullptr;
  const pf::DirectorySource issue =
      std::get<Root>(GetParam()) == Root::Current
          ? pf::DirectorySource()
          : pf::DirectorySource(::open((top_ / "issue").c_str(), O_RDONLY | O_DIRECTORY));
  EXPECT_EQ(issue.Look(c.name).There(), there);

  // Cleared so that an ENOENT left behind by Look cannot pass for the one Open must set.
  errno = 0;
  const int fd = issue.Open(c.name);
  if (!there) {
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(errno, ENOENT);
    if (fd >= 0) ::close(fd);
    return;
  }
  ASSERT_GE(fd, 0) << std::strerror(errno);
  // Larger than any file of the tree, so one ReadFull takes the whole content and extra bytes
  // would show up in the comparison.
  char buffer[64];
  const long n = pf::ReadFull(fd, buffer, sizeof buffer);
  ::close(fd);
  ASSERT_GE(n, 0);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), c.content);
}

// Two look-ups, two roots and 24 names make 96 tests. googletest allows only letters, digits and
// underscores in a test's name, so "link to /etc/services" by the walk and a descriptor becomes
// "Walk_Fd_link_to__etc_services".
INSTANTIATE_TEST_SUITE_P(Names, IssueNamesTest,
                         ::testing::Combine(::testing::Values(Lookup::Kernel, Lookup::Walk),
                                            ::testing::Values(Root::Current, Root::Descriptor),
                                            ::testing::ValuesIn(Cases)),
                         [](const ::testing::TestParamInfo<IssueNamesTest::ParamType>& testParam) {
                           std::string label = std::get<Lookup>(testParam.param) == Lookup::Kernel
                                                   ? "Kernel_"
                                                   : "Walk_";
                           if (std::get<Root>(testParam.param) == Root::Descriptor) label += "Fd_";
                           for (const char* p = std::get<NameCase>(testParam.param).what;
                                *p != '\0'; ++p)
                             label += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return label;
                         });

// The name rule itself, and the look-up that follows it: a name the rule refuses is not
// opened, though it leads to a file of the issue; every other one is.
class NameRuleTest : public ::testing::TestWithParam<Lookup> {
 protected:
  void SetUp() override {
    previousDir_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "kova-rule-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    issue_ = pattern;
    kova::testing::MakeNameRuleFiles(issue_, "inside");
    // The test opens names through a DirectorySource without a descriptor, which looks in the
    // current directory.
    fs::current_path(issue_);
    pf::SetKernelBeneathLookup(GetParam() == Lookup::Kernel);
  }
  void TearDown() override {
    pf::SetKernelBeneathLookup(true);
    fs::current_path(previousDir_);
    fs::remove_all(issue_);
  }
  fs::path issue_, previousDir_;
};

// One flag answers both questions: a name that leaves must fail to open, and any other must open.
// A new case that doesn't leave therefore needs a file behind its name, or the second check fails.
TEST_P(NameRuleTest, OneRuleForEveryName) {
  EXPECT_FALSE(pf::LeavesDirectory("")) << "an empty name";
  for (const kova::testing::NameRuleCase& c : kova::testing::NameRuleCases) {
    const std::string name = kova::testing::NameInIssue(c, issue_);
    EXPECT_EQ(pf::LeavesDirectory(name), c.leaves) << c.what;
    const int fd = pf::DirectorySource().Open(name);
    EXPECT_EQ(fd < 0, c.leaves) << c.what;
    if (fd >= 0) ::close(fd);
  }
}

INSTANTIATE_TEST_SUITE_P(Lookups, NameRuleTest, ::testing::Values(Lookup::Kernel, Lookup::Walk),
                         [](const ::testing::TestParamInfo<Lookup>& testParam) {
                           return std::string(testParam.param == Lookup::Kernel ? "Kernel"
                                                                                : "Walk");
                         });

}  // namespace
