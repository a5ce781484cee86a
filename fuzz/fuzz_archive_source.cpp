// Arbitrary bytes as an archive of an issue: the source never crashes or hangs, what it
// says is free of control bytes, a broken archive finds nothing, every entry is found as
// its kind says, opens to no more bytes than the cap, gives the same bytes and the size it
// reports each time, whichever entry was read before, and a folder of it sees its own.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/archive_source.h"
#include "platform/issue_source.h"

using kova::fuzz::Require;
namespace pf = kova::platform;

namespace {

// Caps lowered from the program's so that a bomb is stopped within a run's time.
constexpr std::uint64_t EntryBytes = 1 << 20;
constexpr std::uint64_t PassBytes = 8 << 20;
constexpr std::size_t Entries = 256;
// The entries each run opens, first to last and back.
constexpr std::size_t Opened = 16;

KOVA_FUZZ_CHECKER void RequireNoControlBytes(std::string_view text, const char* what) {
  for (const char c : text) Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f, what);
}

// What Open gives for `name`, or nothing for a failure with one of its errors.
KOVA_FUZZ_CHECKER std::optional<std::string> Read(const pf::ArchiveSource& source,
                                                  std::string_view name) {
  errno = 0;
  const int fd = source.Open(name);
  if (fd < 0) {
    Require(errno == ENOENT || errno == EACCES || errno == EFBIG || errno == EIO ||
                errno == ENOMEM || errno == ENOSPC,
            "an open failed with another error");
    RequireNoControlBytes(source.Why(), "a reason holds a control byte");
    Require(errno == ENOENT || !source.Why().empty(), "an open failed without a reason");
    return std::nullopt;
  }
  std::string bytes;
  char block[16384];
  for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;)
    bytes.append(block, static_cast<std::size_t>(n));
  ::close(fd);
  Require(bytes.size() <= EntryBytes, "an entry opened past its cap");
  return bytes;
}

KOVA_FUZZ_CHECKER void CheckEntry(const pf::ArchiveSource& source, const pf::ArchiveEntry& entry,
                                  std::vector<std::optional<std::string>>& first) {
  const pf::LookUp found = source.Look(entry.name);
  using Kind = pf::ArchiveEntry::Kind;
  switch (entry.kind) {
    case Kind::File: Require(found.found == pf::Found::Exact, "a file is not found"); break;
    case Kind::Link: Require(found.found == pf::Found::Outside, "a link is not outside"); break;
    case Kind::Folder:
    case Kind::Special:
      Require(found.found == pf::Found::NotRegular, "a folder or device is regular");
      break;
  }
  const std::optional<std::string> bytes = Read(source, entry.name);
  Require(bytes.has_value() == false || entry.kind == Kind::File, "something else opened");
  Require(!bytes || !entry.encrypted, "an encrypted entry opened");
  if (bytes) {
    const long long size = source.Size(entry.name);
    Require(size < 0 || size == static_cast<long long>(bytes->size()),
            "the size is not what the open gives");
  }
  first.push_back(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = kova::fuzz::MemoryFile("archive");
  Require(::write(fd, data, size) == static_cast<ssize_t>(size) && ::lseek(fd, 0, SEEK_SET) == 0,
          "write the archive");
  pf::ArchiveLimits limits;
  limits.entryBytes = EntryBytes;
  limits.passBytes = PassBytes;
  limits.entries = Entries;
  const pf::ArchiveSource source(fd, limits);
  RequireNoControlBytes(source.Error(), "the archive's error holds a control byte");
  const std::vector<pf::ArchiveEntry>& entries = source.Entries();
  if (!source.Error().empty()) {
    Require(entries.empty() && source.Refused().empty(), "a broken archive lists entries");
    Require(source.Look("KOVA.DAT").found == pf::Found::Missing, "a broken archive finds a name");
    Require(source.Open("KOVA.DAT") < 0, "a broken archive opens a name");
    return 0;
  }
  Require(entries.size() <= Entries, "more entries than the cap");
  std::vector<std::optional<std::string>> first;
  for (std::size_t i = 0; i < entries.size() && i < Opened; ++i)
    CheckEntry(source, entries[i], first);
  // Back from the last, each one gives what it gave the first time, unless a cap or a
  // broken entry stopped one of the reads.
  for (std::size_t i = first.size(); i-- > 0;) {
    if (!first[i]) continue;
    const std::optional<std::string> again = Read(source, entries[i].name);
    Require(!again || *again == *first[i], "an entry gives other bytes the second time");
  }
  for (const char* name : {"KOVA.DAT", "kova.dat", "TITLE.BIN", "../KOVA.DAT", "/KOVA.DAT"}) {
    const pf::LookUp found = source.Look(name);
    const std::optional<std::string> bytes = Read(source, name);
    Require(!bytes || found.There(), "a name opened that the look-up does not find");
    if (found.There()) (void)source.Size(found.name);
  }
  // The issue in the folder of the first entry that has one sees the entry by its name
  // there.
  for (const pf::ArchiveEntry& e : entries) {
    const std::size_t slash = e.name.rfind('/');
    if (slash == std::string::npos) continue;
    const pf::ArchiveSource folder = source.Folder(e.name.substr(0, slash));
    const pf::Found inFolder = folder.Look(e.name.substr(slash + 1)).found;
    Require(inFolder == source.Look(e.name).found, "a folder's issue finds another entry");
    (void)folder.Refused();
    break;
  }
  return 0;
}
