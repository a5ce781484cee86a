// An issue inside an archive (ZIP, LHA, 7z, tar with or without compression, cpio, ISO 9660,
// CAB, RAR), read in place: at the archive's root or under a folder of it. Its names are
// looked up by the rule a directory issue's follow, and an entry is unpacked only when it is
// opened, into memory, under fixed caps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/issue_source.h"

namespace kova::platform {

// The most bytes one entry may unpack to. An article is read to at most 10,000 lines, each
// kept to 255 characters: with its line ends 2.6 MB. The loader still reads a line to its
// end past the 255 it keeps, so the rest is room for lines six times that long; a title
// image is 4000 bytes, an index 54 lines. An archive inside an archive is read under the
// same cap, which holds a folder of issues of a few megabytes.
constexpr std::uint64_t MaxEntryBytes = 16ULL << 20;
// The most bytes one pass through an archive may unpack, the entries passed over on the way
// to the one opened included (in a compressed tar those are unpacked too). A library of a
// thousand issues of half a megabyte fits; a bomb ends here, after a second or two.
constexpr std::uint64_t MaxPassBytes = 512ULL << 20;
// The most entries an archive's listing takes, a thousand issues of thirty files each; and
// the longest name it takes, a file name's limit on Linux. Together they bound the memory
// the listing holds.
constexpr std::size_t MaxArchiveEntries = 32768;
constexpr std::size_t MaxEntryNameBytes = 255;

// The caps one archive is read under; tests lower them.
struct ArchiveLimits {
  std::uint64_t entryBytes = MaxEntryBytes;
  std::uint64_t passBytes = MaxPassBytes;
  std::size_t entries = MaxArchiveEntries;
};

// An entry of an archive whose name stays inside it.
struct ArchiveEntry {
  enum class Kind { File, Folder, Link, Special };
  // Its path from the archive's root, without "." steps or doubled slashes.
  std::string name;
  Kind kind = Kind::File;
  bool encrypted = false;
};

// Opens the archive `name` beneath the directory `dirFd` for an ArchiveSource: read only,
// without following a link, and without blocking on a FIFO. The descriptor of a regular
// file, or -1 with errno set (EINVAL for a file of another kind).
int OpenArchiveFile(int dirFd, const char* name);

class ArchiveFile;

// An issue in an archive. The archive is read from its descriptor with pread only, so that
// the descriptor of an entry of another archive serves as well as a file's. Sources of
// several issues of one archive share its descriptor and its reader: each open goes on from
// where the last one stopped, and reads the archive from its start again only to go back.
// Not for use from two threads.
class ArchiveSource final : public IssueSource {
 public:
  // Lists the archive `fd`, which the source takes over; the issue is at its root.
  explicit ArchiveSource(int fd, const ArchiveLimits& limits = {});
  ~ArchiveSource() override;
  ArchiveSource(ArchiveSource&&) noexcept;
  ArchiveSource& operator=(ArchiveSource&&) noexcept;
  ArchiveSource(const ArchiveSource&) = delete;
  ArchiveSource& operator=(const ArchiveSource&) = delete;

  // The issue under `folder` ("Issue 3") of the same archive.
  ArchiveSource Folder(std::string_view folder) const;

  // Names follow the rule of a directory issue: the exact name, else the one entry of the
  // issue's top folder that spells it in another case. A folder, a device or a FIFO is no
  // regular file; a link leads out (it is never followed). An encrypted file is there but
  // does not open.
  LookUp Look(std::string_view name) const override;
  // A descriptor of the entry's unpacked bytes, in memory, at their start; -1 with errno
  // set (ENOENT, EACCES for an encrypted entry, EFBIG past a cap, EIO for a broken entry)
  // and the reason in Why().
  int Open(std::string_view name) const override;
  long long Size(std::string_view name) const override;

  // False when the bytes are no archive of a format this source reads.
  bool Recognised() const;
  // Why the archive cannot be read, in words; empty when its listing went through. Then the
  // source finds nothing.
  const std::string& Error() const;
  // Every entry of the archive whose name stays inside it, in the archive's order.
  const std::vector<ArchiveEntry>& Entries() const;
  // What the source does not open under its folder, in words, each naming the entry: names
  // that lead out of the archive, links, devices and FIFOs, encrypted entries.
  std::vector<std::string> Refused() const;
  // Why the last Open or Size that failed did, in words.
  const std::string& Why() const { return why_; }
  // How many times the archive has been read from its start, the listing first.
  std::size_t Passes() const;

 private:
  ArchiveSource(std::shared_ptr<ArchiveFile> file, std::string folder);
  // The entry `name` finds when it is a file that can be unpacked; none, with errno and
  // Why() set, when it is not there or is encrypted.
  std::optional<std::size_t> Readable(std::string_view name) const;

  std::shared_ptr<ArchiveFile> file_;
  std::string folder_;  // "" or the folder's path with a slash after it
  mutable std::string why_;
};

}  // namespace kova::platform
