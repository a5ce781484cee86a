// Arbitrary bytes as a name from the index, resolved in a small issue directory of files,
// links that stay inside and links that lead out: whatever opens is one of the issue's own
// regular files, and openat2 and the user-space walk agree on every name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz/fuzz_support.h"
#include "platform/files.h"
#include "platform/issue_source.h"

using kova::fuzz::Require;
namespace fs = std::filesystem;
namespace pf = kova::platform;

namespace {

// Longer names only fail with ENAMETOOLONG; the cut keeps the runs quick.
constexpr std::size_t NameBound = 512;

using Identity = std::pair<dev_t, ino_t>;
std::set<Identity> issueFiles;  // the regular files of the issue, links not followed
int issueFd = -1;
int startFd = -1;

void Link(const char* target, const char* name) {
  Require(::symlink(target, name) == 0, "cannot make a link in the issue directory");
}

// Under the private directory: issue/ holds files, a FIFO and links, outside/ what they
// must not reach.
void MakeIssue() {
  const fs::path top = kova::fuzz::IssueDirPath();
  const fs::path issue = top / "issue";
  fs::create_directories(issue / "sub");
  fs::create_directories(top / "outside");
  startFd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Require(startFd >= 0 && ::chdir((top / "outside").c_str()) == 0, "enter outside/");
  kova::fuzz::WriteFile("SECRET.TXT", "secret");
  Require(::chdir(issue.c_str()) == 0, "enter issue/");
  issueFd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Require(issueFd >= 0, "open issue/");
  kova::fuzz::WriteFile("PLAIN.TXT", "plain");
  kova::fuzz::WriteFile("Mixed.Txt", "mixed");
  kova::fuzz::WriteFile("aaa.txt", "aaa");
  kova::fuzz::WriteFile("sub/DEEP.TXT", "deep");
  Require(::mkfifo("FIFO", 0644) == 0, "mkfifo");
  Link("PLAIN.TXT", "INSIDE.LNK");
  Link("sub/DEEP.TXT", "DEEP.LNK");
  Link("sub/../PLAIN.TXT", "UPDOWN.LNK");
  Link("sub", "INDIR.LNK");
  Link("../INSIDE.LNK", "sub/UP.LNK");
  Link("../sub/", "sub/SELF.LNK");
  Link("/etc/services", "ETC.LNK");
  Link("/etc", "ETCDIR.LNK");
  Link((issue / "PLAIN.TXT").c_str(), "ABSIN.LNK");
  Link("../outside/SECRET.TXT", "AAA.TXT");
  Link("../outside", "OUTDIR.LNK");
  Link("../../outside/SECRET.TXT", "sub/OUT.LNK");
  Link("INDIR.LNK/OUT.LNK", "CHAIN.LNK");
  Link("NOWHERE.TXT", "DANGLING.LNK");
  Link("LOOP.LNK", "LOOP.LNK");
  Link("FIFO", "FIFO.LNK");
  Link("/proc/self/cwd/PLAIN.TXT", "PROC.LNK");

  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(issue)) {
    struct stat st;
    if (::lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
      issueFiles.insert({st.st_dev, st.st_ino});
  }
  Require(issueFiles.size() == 4, "the issue's files were not all made");
  Require(::fchdir(startFd) == 0, "leave issue/");
}

// Resolves `name` by every entry point; the file it opens, or {0, 0} for none.
Identity Resolve(std::string_view name) {
  const pf::DirectorySource issue;
  const pf::LookUp found = issue.Look(name);
  if (found.There())
    Require(!found.name.empty() && !pf::LeavesDirectory(found.name),
            "a name found is absolute or climbs with ..");
  else
    Require(found.name.empty(), "a look-up that finds nothing gives a name");
  Require(found.There() == (issue.Size(name) >= 0), "Size disagrees with Look");
  errno = 0;
  const int fd = issue.Open(name);
  Require((fd >= 0) == found.There(), "Open disagrees with Look");
  if (fd < 0) {
    Require(errno == ENOENT, "a name that does not resolve fails without ENOENT");
    return {0, 0};
  }
  struct stat st;
  Require(::fstat(fd, &st) == 0 && S_ISREG(st.st_mode), "opened something not a regular file");
  ::close(fd);
  const Identity id{st.st_dev, st.st_ino};
  Require(issueFiles.count(id) == 1, "opened a file that is not one of the issue's");
  return id;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kova::fuzz::MakeIssueDir("names");
  MakeIssue();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name = kova::fuzz::AsText(data, size).substr(0, NameBound);
  Require(::fchdir(issueFd) == 0, "enter issue/");
  pf::SetKernelBeneathLookup(true);
  const Identity byKernel = Resolve(name);
  pf::SetKernelBeneathLookup(false);
  const Identity byWalk = Resolve(name);
  pf::SetKernelBeneathLookup(true);
  Require(byKernel == byWalk, "openat2 and the user-space walk resolve a name differently");
  Require(::fchdir(startFd) == 0, "leave issue/");
  return 0;
}
