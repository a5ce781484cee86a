// Archives made in memory with the archive library's writer, for the readers of archives:
// every kind of entry a hostile archive may hold, in the formats the library can write.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kova::testing {

enum class ArchiveFormat { Zip, SevenZip, Tar, TarGz, TarBz2, TarXz, Cpio, Iso9660 };

struct MadeEntry {
  std::string name;
  std::string bytes;
  unsigned type = AE_IFREG;  // AE_IFREG, AE_IFDIR, AE_IFLNK, AE_IFCHR, AE_IFIFO...
  std::string symlink;       // for AE_IFLNK
  std::string hardlink;      // a hard link to this entry of the archive
  long long sparseSize = 0;  // a tar's sparse file: `bytes`, then a hole up to this size
};

inline MadeEntry File(std::string name, std::string bytes) {
  return {std::move(name), std::move(bytes), AE_IFREG, {}, {}, 0};
}

// What MakeArchive writes besides the entries.
struct MakeOptions {
  const char* passphrase = nullptr;  // a ZIP with traditional encryption
  bool stored = false;               // a ZIP without compression
};

namespace detail {
inline la_ssize_t AppendTo(archive* /*writer*/, void* out, const void* data, std::size_t size) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
  return static_cast<la_ssize_t>(size);
}

inline void Check(archive* writer, int r, const char* what) {
  if (r < ARCHIVE_WARN) {
    const char* error = archive_error_string(writer);
    throw std::runtime_error(std::string(what) + ": " + (error != nullptr ? error : "failed"));
  }
}

inline void SetFormat(archive* writer, ArchiveFormat format, const MakeOptions& options) {
  switch (format) {
    case ArchiveFormat::Zip:
      Check(writer, archive_write_set_format_zip(writer), "zip");
      if (options.stored) Check(writer, archive_write_zip_set_compression_store(writer), "store");
      if (options.passphrase != nullptr) {
        Check(writer, archive_write_set_options(writer, "zip:encryption=zipcrypt"), "encryption");
        Check(writer, archive_write_set_passphrase(writer, options.passphrase), "passphrase");
      }
      break;
    case ArchiveFormat::SevenZip: Check(writer, archive_write_set_format_7zip(writer), "7z"); break;
    case ArchiveFormat::Tar:
      Check(writer, archive_write_set_format_pax_restricted(writer), "tar");
      break;
    case ArchiveFormat::TarGz:
      Check(writer, archive_write_set_format_pax_restricted(writer), "tar");
      Check(writer, archive_write_add_filter_gzip(writer), "gzip");
      break;
    case ArchiveFormat::TarBz2:
      Check(writer, archive_write_set_format_pax_restricted(writer), "tar");
      Check(writer, archive_write_add_filter_bzip2(writer), "bzip2");
      break;
    case ArchiveFormat::TarXz:
      Check(writer, archive_write_set_format_pax_restricted(writer), "tar");
      Check(writer, archive_write_add_filter_xz(writer), "xz");
      break;
    case ArchiveFormat::Cpio:
      Check(writer, archive_write_set_format_cpio_newc(writer), "cpio");
      break;
    case ArchiveFormat::Iso9660:
      Check(writer, archive_write_set_format_iso9660(writer), "iso9660");
      Check(writer, archive_write_set_options(writer, "rockridge,!pad"), "iso options");
      break;
  }
}
}  // namespace detail

// The bytes of an archive of `entries`, in their order.
inline std::string MakeArchive(ArchiveFormat format, const std::vector<MadeEntry>& entries,
                               const MakeOptions& options = {}) {
  std::string out;
  archive* writer = archive_write_new();
  try {
    detail::SetFormat(writer, format, options);
    archive_write_set_bytes_in_last_block(writer, 1);
    detail::Check(writer, archive_write_open(writer, &out, nullptr, detail::AppendTo, nullptr),
                  "open");
    for (const MadeEntry& made : entries) {
      archive_entry* entry = archive_entry_new();
      archive_entry_set_pathname(entry, made.name.c_str());
      archive_entry_set_filetype(entry, made.type);
      archive_entry_set_perm(entry, 0644);
      archive_entry_set_mtime(entry, 1000000000, 0);
      archive_entry_set_size(entry, made.type == AE_IFREG && made.hardlink.empty()
                                        ? static_cast<la_int64_t>(made.bytes.size())
                                        : 0);
      if (made.type == AE_IFLNK) archive_entry_set_symlink(entry, made.symlink.c_str());
      if (made.type == AE_IFCHR || made.type == AE_IFBLK) archive_entry_set_rdev(entry, 0x0103);
      if (!made.hardlink.empty()) archive_entry_set_hardlink(entry, made.hardlink.c_str());
      if (made.sparseSize > 0) {
        archive_entry_set_size(entry, made.sparseSize);
        archive_entry_sparse_add_entry(entry, 0, static_cast<la_int64_t>(made.bytes.size()));
      }
      const int r = archive_write_header(writer, entry);
      archive_entry_free(entry);
      detail::Check(writer, r, made.name.c_str());
      if (!made.bytes.empty() && archive_write_data(writer, made.bytes.data(), made.bytes.size()) !=
                                     static_cast<la_ssize_t>(made.bytes.size()))
        detail::Check(writer, ARCHIVE_FATAL, "data");
    }
    detail::Check(writer, archive_write_close(writer), "close");
  } catch (...) {
    archive_write_free(writer);
    throw;
  }
  archive_write_free(writer);
  return out;
}

// A descriptor of `bytes` in memory, at their start, as a source of them takes it.
inline int MemoryFileOf(const std::string& bytes) {
  const int fd = ::memfd_create("archive", MFD_CLOEXEC);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      ::lseek(fd, 0, SEEK_SET) != 0)
    throw std::runtime_error("memfd");
  return fd;
}

// All the bytes left in `fd`, which is closed.
inline std::string ReadAllAndClose(int fd) {
  std::string bytes;
  char block[4096];
  for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;)
    bytes.append(block, static_cast<std::size_t>(n));
  ::close(fd);
  return bytes;
}

}  // namespace kova::testing
