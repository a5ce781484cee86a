#include "platform/archive_source.h"

#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "platform/files.h"

namespace kova::platform {

namespace {

// The archive library's functions, looked up in the library the first time an archive is
// read. Linked in, it and the dozen compression libraries it needs would be loaded at every
// start: for a single issue, which reads no archive, 3.6 MiB more memory and 10 ms more.
#define KOVA_ARCHIVE_FUNCTIONS(X)               \
  X(archive_bzlib_version)                      \
  X(archive_entry_filetype)                     \
  X(archive_entry_hardlink)                     \
  X(archive_entry_is_encrypted)                 \
  X(archive_entry_pathname)                     \
  X(archive_entry_pathname_utf8)                \
  X(archive_entry_size)                         \
  X(archive_entry_size_is_set)                  \
  X(archive_entry_symlink)                      \
  X(archive_errno)                              \
  X(archive_error_string)                       \
  X(archive_filter_bytes)                       \
  X(archive_filter_count)                       \
  X(archive_format)                             \
  X(archive_liblzma_version)                    \
  X(archive_libzstd_version)                    \
  X(archive_read_data_block)                    \
  X(archive_read_data_skip)                     \
  X(archive_read_free)                          \
  X(archive_read_new)                           \
  X(archive_read_next_header)                   \
  X(archive_read_open1)                         \
  X(archive_read_set_callback_data)             \
  X(archive_read_set_read_callback)             \
  X(archive_read_set_seek_callback)             \
  X(archive_read_set_skip_callback)             \
  X(archive_read_support_filter_bzip2)          \
  X(archive_read_support_filter_compress)       \
  X(archive_read_support_filter_gzip)           \
  X(archive_read_support_filter_lzma)           \
  X(archive_read_support_filter_xz)             \
  X(archive_read_support_filter_zstd)           \
  X(archive_read_support_format_7zip)           \
  X(archive_read_support_format_cab)            \
  X(archive_read_support_format_cpio)           \
  X(archive_read_support_format_iso9660)        \
  X(archive_read_support_format_lha)            \
  X(archive_read_support_format_rar)            \
  X(archive_read_support_format_rar5)           \
  X(archive_read_support_format_tar)            \
  X(archive_read_support_format_zip_seekable)   \
  X(archive_read_support_format_zip_streamable) \
  X(archive_set_error)                          \
  X(archive_zlib_version)

struct ArchiveLibrary {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the argument names a member, no expression.
#define KOVA_ARCHIVE_MEMBER(name) decltype(&::name) name = nullptr;
  KOVA_ARCHIVE_FUNCTIONS(KOVA_ARCHIVE_MEMBER)
#undef KOVA_ARCHIVE_MEMBER
};

// Looks up `name` for `slot`; false when the library lacks it.
template <class Function>
bool Bind(void* handle, const char* name, Function& slot) {
  slot = reinterpret_cast<Function>(::dlsym(handle, name));
  return slot != nullptr;
}

// Why the library could not be loaded; empty once it is.
std::string libraryError;

// The library's functions, loaded once; null, with libraryError saying why, when the
// library or one of its functions is not there.
const ArchiveLibrary* LoadArchiveLibrary() {
  static const ArchiveLibrary* const loaded = []() -> const ArchiveLibrary* {
    void* handle = ::dlopen(KOVA_LIBARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      libraryError = std::string("the archive library cannot be loaded: ") + ::dlerror();
      return nullptr;
    }
    static ArchiveLibrary library;
    bool all = true;
#define KOVA_ARCHIVE_BIND(name) all = Bind(handle, #name, library.name) && all;
    KOVA_ARCHIVE_FUNCTIONS(KOVA_ARCHIVE_BIND)
#undef KOVA_ARCHIVE_BIND
    if (!all) {
      libraryError = "the archive library " KOVA_LIBARCHIVE_SONAME " lacks a function KOVA needs";
      return nullptr;
    }
    return &library;
  }();
  return loaded;
}

// The loaded library: only called once a reader exists, so it is there.
const ArchiveLibrary& Lib() { return *LoadArchiveLibrary(); }

using Kind = ArchiveEntry::Kind;

// The most characters of a message of the archive library that a reason quotes.
constexpr std::size_t MaxMessageLength = 200;

std::string Quoted(std::string_view bytes) { return "\"" + std::string(bytes) + "\""; }

// A message of the archive library, which may quote an entry's name, without the control
// bytes a name can hold, so that it can be shown anywhere.
std::string Cleaned(const char* message) {
  std::string text = message != nullptr ? message : "the archive cannot be read";
  if (text.size() > MaxMessageLength) text.resize(MaxMessageLength);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return text;
}

// `path` without "." steps, empty steps and a slash at its end.
std::string Normalized(std::string_view path) {
  std::string out;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view step = path.substr(start, end - start);
    if (!step.empty() && step != ".") {
      if (!out.empty()) out += '/';
      out += step;
    }
    start = end + 1;
  }
  return out;
}

std::string Bytes(std::uint64_t count) {
  constexpr std::uint64_t MiB = 1 << 20;
  if (count >= MiB && count % MiB == 0) return std::to_string(count / MiB) + " MiB";
  return std::to_string(count) + " bytes";
}

bool WriteAt(int fd, const void* data, std::size_t size, std::int64_t offset) {
  const auto* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, at, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

// What a reader pulls: the archive's descriptor, read with pread at the reader's own
// position, so that readers of one descriptor, and the outer archive of an inner one, do
// not disturb each other. After a seek the reads start small and grow: a ZIP's reader seeks
// to each entry's header, and reads little there before it seeks again.
struct Input {
  static constexpr std::size_t FirstRead = 4 * 1024;
  int fd = -1;
  std::int64_t size = 0;
  std::int64_t at = 0;
  std::size_t next = FirstRead;  // the size of the next read
  std::array<unsigned char, 64 * 1024> block{};
};

la_ssize_t ReadInput(archive* reader, void* data, const void** block) {
  auto* in = static_cast<Input*>(data);
  *block = in->block.data();
  for (;;) {
    const ssize_t n = ::pread(in->fd, in->block.data(), in->next, in->at);
    if (n >= 0) {
      in->at += n;
      in->next = std::min(in->next * 2, in->block.size());
      return n;
    }
    if (errno != EINTR) {
      Lib().archive_set_error(reader, errno, "the archive cannot be read: %s",
                              std::strerror(errno));
      return -1;
    }
  }
}

la_int64_t SeekInput(archive* /*reader*/, void* data, la_int64_t offset, int whence) {
  auto* in = static_cast<Input*>(data);
  const std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? in->at : in->size;
  std::int64_t at = 0;
  if (__builtin_add_overflow(base, offset, &at) || at < 0) return ARCHIVE_FATAL;
  in->at = at;
  in->next = Input::FirstRead;
  return at;
}

la_int64_t SkipInput(archive* /*reader*/, void* data, la_int64_t request) {
  auto* in = static_cast<Input*>(data);
  const std::int64_t skipped = std::clamp<std::int64_t>(in->size - in->at, 0, request);
  in->at += skipped;
  return skipped;
}

// The formats whose entries are passed over by a seek or by reading their packed bytes,
// so that passing one costs no more than the file's size: the others unpack what they pass.
bool SkipsBySeeking(int format) {
  switch (format & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_ZIP:
    case ARCHIVE_FORMAT_TAR:
    case ARCHIVE_FORMAT_CPIO:
    case ARCHIVE_FORMAT_ISO9660:
    case ARCHIVE_FORMAT_LHA: return true;
    default: return false;
  }
}

// One read through the archive, from its start.
struct Pass {
  Pass() = default;
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;
  ~Pass() {
    if (reader != nullptr) Lib().archive_read_free(reader);
  }

  archive* reader = nullptr;
  Input input;
  std::size_t next = 0;        // the header the next read gives, from 0
  std::uint64_t unpacked = 0;  // the entries' bytes read so far
};

enum class DataEnd { Done, EntryCap, PassCap, Failed, Fatal };

}  // namespace

// An archive as its sources share it: its descriptor, its listing and the pass that goes on
// from the last entry read.
class ArchiveFile {
 public:
  struct Refusal {
    std::string name;  // the entry's name as the archive spells it
    std::string words;
    std::string place;        // its folder's path in the archive, from which it is listed
    bool everywhere = false;  // named outside any folder: every issue of the archive lists it
  };

  ArchiveFile(int fd, const ArchiveLimits& limits);
  ~ArchiveFile();
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  // The entry named `name`, or none.
  std::optional<std::size_t> Find(const std::string& name) const;
  // True when some entry lies beneath `folder`, which no entry of its own need name.
  bool HasBeneath(const std::string& folder) const;
  // The names of the entries straight under `folder` ("" or ending in a slash).
  std::vector<std::string> NamesUnder(const std::string& folder) const;
  // Unpacks entry `i` into `out`, or only counts its bytes for -1: its size, or -1 with
  // errno set and the reason in `why`.
  long long Unpack(std::size_t i, int out, std::string& why);

  bool recognised = true;
  std::string error;
  std::vector<ArchiveEntry> entries;
  std::vector<std::size_t> headerOf;  // each entry's place in the archive's order
  std::vector<long long> sizeOf;      // each entry's unpacked size, -1 until read through
  std::vector<long long> declaredOf;  // the size its header gives, -1 where it gives none
  std::vector<Refusal> refused;
  std::size_t passes = 0;

  const ArchiveLimits& Limits() const { return limits_; }

 private:
  bool StartPass(std::string& why);
  // What the reader of the pass said last, cleaned.
  std::string ReaderError() const;
  bool OpenPass(bool streamedZip);
  bool NextHeader(archive_entry*& entry, std::string& why);
  bool PassOver(archive_entry* entry, std::string& why);
  DataEnd ReadData(int out, long long declared, std::uint64_t& end, std::string& why);
  std::uint64_t PassCost() const;
  void List();
  void Take(archive_entry* entry, std::size_t header);
  void Refuse(std::string name, std::string words, std::string place, bool everywhere);
  std::optional<std::size_t> EntryOfHeader(std::size_t header) const;

  int fd_ = -1;
  std::int64_t size_ = 0;
  ArchiveLimits limits_;
  bool streamedZip_ = false;  // the ZIP has no central directory and is read as a stream
  std::unique_ptr<Pass> pass_;
  std::map<std::string, std::size_t, std::less<>> byName_;
};

ArchiveFile::ArchiveFile(int fd, const ArchiveLimits& limits) : fd_(fd), limits_(limits) {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    recognised = false;
    error = "is not a regular file";
    return;
  }
  size_ = st.st_size;
  List();
  pass_.reset();
}

ArchiveFile::~ArchiveFile() {
  pass_.reset();
  if (fd_ >= 0) ::close(fd_);
}

bool ArchiveFile::OpenPass(bool streamedZip) {
  ++passes;
  pass_ = std::make_unique<Pass>();
  if (LoadArchiveLibrary() == nullptr) return false;
  archive* reader = Lib().archive_read_new();
  if (reader == nullptr) return false;
  pass_->reader = reader;
  pass_->input.fd = fd_;
  pass_->input.size = size_;
  // The seekable ZIP reader reads the central directory and seeks to each entry; only a
  // ZIP without one is read as a stream, which unpacks what it passes.
  if (streamedZip) {
    Lib().archive_read_support_format_zip_streamable(reader);
  } else {
    Lib().archive_read_support_format_zip_seekable(reader);
  }
  Lib().archive_read_support_format_lha(reader);
  Lib().archive_read_support_format_7zip(reader);
  Lib().archive_read_support_format_tar(reader);
  Lib().archive_read_support_format_cpio(reader);
  Lib().archive_read_support_format_iso9660(reader);
  Lib().archive_read_support_format_cab(reader);
  Lib().archive_read_support_format_rar(reader);
  Lib().archive_read_support_format_rar5(reader);
  // Only the decompressors built into the library: without one it would run a program.
  if (Lib().archive_zlib_version() != nullptr) Lib().archive_read_support_filter_gzip(reader);
  if (Lib().archive_bzlib_version() != nullptr) Lib().archive_read_support_filter_bzip2(reader);
  if (Lib().archive_liblzma_version() != nullptr) {
    Lib().archive_read_support_filter_xz(reader);
    Lib().archive_read_support_filter_lzma(reader);
  }
  if (Lib().archive_libzstd_version() != nullptr) Lib().archive_read_support_filter_zstd(reader);
  Lib().archive_read_support_filter_compress(reader);
  Lib().archive_read_set_callback_data(reader, &pass_->input);
  Lib().archive_read_set_read_callback(reader, ReadInput);
  Lib().archive_read_set_seek_callback(reader, SeekInput);
  Lib().archive_read_set_skip_callback(reader, SkipInput);
  return Lib().archive_read_open1(reader) == ARCHIVE_OK;
}

bool ArchiveFile::StartPass(std::string& why) {
  if (OpenPass(streamedZip_)) return true;
  why = ReaderError();
  pass_.reset();
  return false;
}

std::string ArchiveFile::ReaderError() const {
  if (pass_->reader == nullptr)
    return LoadArchiveLibrary() == nullptr ? libraryError : std::strerror(ENOMEM);
  return Cleaned(Lib().archive_error_string(pass_->reader));
}

std::uint64_t ArchiveFile::PassCost() const {
  // Behind a decompressor, what it gives is unpacked too: headers and passed entries.
  std::uint64_t cost = pass_->unpacked;
  if (Lib().archive_filter_count(pass_->reader) > 1) {
    cost = std::max(cost, static_cast<std::uint64_t>(std::max<la_int64_t>(
                              Lib().archive_filter_bytes(pass_->reader, 0), 0)));
  }
  return cost;
}

bool ArchiveFile::NextHeader(archive_entry*& entry, std::string& why) {
  for (int tries = 0; tries < 3; ++tries) {
    const int r = Lib().archive_read_next_header(pass_->reader, &entry);
    if (r == ARCHIVE_RETRY) continue;
    if (r == ARCHIVE_OK || r == ARCHIVE_WARN) {
      ++pass_->next;
      if (PassCost() > limits_.passBytes) {
        why = "the archive unpacks to more than " + Bytes(limits_.passBytes) +
              ": KOVA reads no further";
        return false;
      }
      return true;
    }
    why = r == ARCHIVE_EOF ? std::string("the archive ends before the entry") : ReaderError();
    return false;
  }
  why = ReaderError();
  return false;
}

// Reads the entry's bytes into `out`, or counts them for -1; they must come to the size
// its header declares where it declares one, so that Size can give that without unpacking.
DataEnd ArchiveFile::ReadData(int out, long long declared, std::uint64_t& end, std::string& why) {
  end = 0;
  if (declared >= 0 && static_cast<std::uint64_t>(declared) > limits_.entryBytes) {
    why = "unpacks to more than " + Bytes(limits_.entryBytes) + ": KOVA reads no further";
    return DataEnd::EntryCap;
  }
  for (;;) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int r = Lib().archive_read_data_block(pass_->reader, &block, &size, &offset);
    if (r == ARCHIVE_EOF) break;
    // A warning here is a check of the bytes that failed, such as a CRC.
    if (r != ARCHIVE_OK) {
      why = ReaderError();
      return r == ARCHIVE_FATAL ? DataEnd::Fatal : DataEnd::Failed;
    }
    if (offset < 0) {
      why = "an entry's bytes are out of order";
      return DataEnd::Failed;
    }
    const std::uint64_t stop = static_cast<std::uint64_t>(offset) + size;
    if (stop > limits_.entryBytes) {
      why = "unpacks to more than " + Bytes(limits_.entryBytes) + ": KOVA reads no further";
      return DataEnd::EntryCap;
    }
    if (declared >= 0 && stop > static_cast<std::uint64_t>(declared)) {
      why = "unpacks to more than the " + Bytes(static_cast<std::uint64_t>(declared)) +
            " its header says";
      return DataEnd::Failed;
    }
    pass_->unpacked += size;
    if (PassCost() > limits_.passBytes) {
      why = "the archive unpacks to more than " + Bytes(limits_.passBytes) +
            " before it: KOVA reads no further";
      return DataEnd::PassCap;
    }
    if (out >= 0 && size > 0 && !WriteAt(out, block, size, offset)) {
      why = std::strerror(errno);
      return DataEnd::Failed;
    }
    end = std::max(end, stop);
  }
  // A sparse file may end in a hole, which gives no bytes.
  if (declared >= 0 && end < static_cast<std::uint64_t>(declared)) {
    end = static_cast<std::uint64_t>(declared);
    if (out >= 0 && ::ftruncate(out, declared) != 0) {
      why = std::strerror(errno);
      return DataEnd::Failed;
    }
  }
  return DataEnd::Done;
}

std::optional<std::size_t> ArchiveFile::EntryOfHeader(std::size_t header) const {
  const auto it = std::lower_bound(headerOf.begin(), headerOf.end(), header);
  if (it == headerOf.end() || *it != header) return std::nullopt;
  return static_cast<std::size_t>(it - headerOf.begin());
}

// Passes over the entry just read: by the format's own skip where that costs no unpacking,
// else by reading its bytes under the pass's cap, which also gives its size.
bool ArchiveFile::PassOver(archive_entry* entry, std::string& why) {
  const bool seeks = !streamedZip_ && Lib().archive_filter_count(pass_->reader) == 1 &&
                     SkipsBySeeking(Lib().archive_format(pass_->reader));
  if (seeks || Lib().archive_entry_is_encrypted(entry) != 0) {
    const int r = Lib().archive_read_data_skip(pass_->reader);
    if (r == ARCHIVE_FATAL) why = ReaderError();
    return r != ARCHIVE_FATAL;
  }
  std::uint64_t end = 0;
  const std::optional<std::size_t> i = EntryOfHeader(pass_->next - 1);
  switch (ReadData(-1, i ? declaredOf[*i] : -1, end, why)) {
    case DataEnd::Done:
      if (i) sizeOf[*i] = static_cast<long long>(end);
      return true;
    case DataEnd::EntryCap:
    case DataEnd::Failed:
      // The rest of this entry is the format's to pass; the next header may still be read.
      return Lib().archive_read_data_skip(pass_->reader) != ARCHIVE_FATAL;
    case DataEnd::PassCap:
    case DataEnd::Fatal: return false;
  }
  return false;
}

void ArchiveFile::Refuse(std::string name, std::string words, std::string place, bool everywhere) {
  refused.push_back({std::move(name), std::move(words), std::move(place), everywhere});
}

// Records the entry just read, or why it is not taken.
void ArchiveFile::Take(archive_entry* entry, std::size_t header) {
  const char* spelt = Lib().archive_entry_pathname(entry);
  if (spelt == nullptr) spelt = Lib().archive_entry_pathname_utf8(entry);
  if (spelt == nullptr) {
    Refuse("", "a name that cannot be read: not opened", "", true);
    return;
  }
  const std::string raw = spelt;
  if (raw.size() > MaxEntryNameBytes) {
    Refuse(raw.substr(0, MaxEntryNameBytes),
           "a name longer than " + std::to_string(MaxEntryNameBytes) + " bytes: not opened",
           Normalized(raw.substr(0, MaxEntryNameBytes)), false);
    return;
  }
  if (!raw.empty() && raw.front() == '/') {
    Refuse(raw, "an absolute name, which leads out of the issue: not opened", "", true);
    return;
  }
  if (LeavesDirectory(raw)) {
    const std::string before = Normalized(raw.substr(0, raw.find("..")));
    Refuse(raw, "a \"..\" step, which leads out of the issue: not opened", before, before.empty());
    return;
  }
  std::string name = Normalized(raw);
  if (name.empty() || byName_.count(name) != 0) return;
  ArchiveEntry taken{name, Kind::File, Lib().archive_entry_is_encrypted(entry) != 0};
  const mode_t type = Lib().archive_entry_filetype(entry);
  if (const char* target = Lib().archive_entry_hardlink(entry)) {
    taken.kind = Kind::Link;
    Refuse(raw, "a hard link to " + Quoted(target) + ": links are not followed", name, false);
  } else if (type == AE_IFLNK || Lib().archive_entry_symlink(entry) != nullptr) {
    const char* to = Lib().archive_entry_symlink(entry);
    taken.kind = Kind::Link;
    Refuse(raw,
           "a symbolic link to " + Quoted(to != nullptr ? to : "") + ": links are not followed",
           name, false);
  } else if (type == AE_IFDIR) {
    taken.kind = Kind::Folder;
  } else if (type != AE_IFREG) {
    taken.kind = Kind::Special;
    const char* what = type == AE_IFCHR || type == AE_IFBLK ? "a device"
                       : type == AE_IFIFO                   ? "a FIFO"
                                                            : "not a regular file";
    Refuse(raw, std::string(what) + ": not opened", name, false);
  } else if (taken.encrypted) {
    Refuse(raw, "encrypted: KOVA cannot read it", name, false);
  }
  byName_.emplace(name, entries.size());
  entries.push_back(std::move(taken));
  headerOf.push_back(header);
  sizeOf.push_back(-1);
  declaredOf.push_back(Lib().archive_entry_size_is_set(entry) != 0 &&
                               Lib().archive_entry_size(entry) >= 0
                           ? Lib().archive_entry_size(entry)
                           : -1);
}

void ArchiveFile::List() {
  // The library says that no format took the bytes with this error number; any other is an
  // archive it took but could not read.
  constexpr int NoFormat = EILSEQ;
  auto noFormat = [this] {
    return pass_->reader != nullptr && Lib().archive_errno(pass_->reader) == NoFormat;
  };
  bool opened = OpenPass(false);
  if (!opened && noFormat()) {
    streamedZip_ = true;
    opened = OpenPass(true);
  }
  if (!opened) {
    recognised = !noFormat();
    error = recognised ? ReaderError() : std::string("not an archive KOVA can read");
    pass_.reset();
    return;
  }
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = Lib().archive_read_next_header(pass_->reader, &entry);
    if (r == ARCHIVE_EOF) return;
    if (r == ARCHIVE_RETRY) continue;
    std::string why;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      why = ReaderError();
    } else if (pass_->next >= limits_.entries) {
      why = "more than " + std::to_string(limits_.entries) + " entries: KOVA reads none of them";
    } else {
      Take(entry, pass_->next++);
      if (PassCost() > limits_.passBytes) {
        why = "the archive unpacks to more than " + Bytes(limits_.passBytes) +
              ": KOVA reads no further";
      } else if (PassOver(entry, why)) {
        continue;
      }
    }
    error = why.empty() ? std::string("the archive cannot be read") : why;
    entries.clear();
    headerOf.clear();
    sizeOf.clear();
    declaredOf.clear();
    refused.clear();
    byName_.clear();
    return;
  }
}

std::optional<std::size_t> ArchiveFile::Find(const std::string& name) const {
  const auto it = byName_.find(name);
  if (it == byName_.end()) return std::nullopt;
  return it->second;
}

bool ArchiveFile::HasBeneath(const std::string& folder) const {
  const std::string start = folder + "/";
  const auto it = byName_.lower_bound(start);
  return it != byName_.end() && it->first.starts_with(start);
}

std::vector<std::string> ArchiveFile::NamesUnder(const std::string& folder) const {
  std::vector<std::string> names;
  for (auto it = byName_.lower_bound(folder); it != byName_.end() && it->first.starts_with(folder);
       ++it) {
    const std::string_view rest = std::string_view(it->first).substr(folder.size());
    if (rest.find('/') == std::string_view::npos) names.emplace_back(rest);
  }
  return names;
}

long long ArchiveFile::Unpack(std::size_t i, int out, std::string& why) {
  const std::size_t header = headerOf[i];
  auto fail = [&](int code) {
    pass_.reset();
    errno = code;
    return -1LL;
  };
  if ((pass_ == nullptr || pass_->next > header) && !StartPass(why)) return fail(EIO);
  archive_entry* entry = nullptr;
  while (pass_->next < header) {
    if (!NextHeader(entry, why) || !PassOver(entry, why)) return fail(EIO);
  }
  if (!NextHeader(entry, why)) return fail(EIO);
  const char* spelt = Lib().archive_entry_pathname(entry);
  if (spelt == nullptr) spelt = Lib().archive_entry_pathname_utf8(entry);
  if (spelt == nullptr || Normalized(spelt) != entries[i].name) {
    why = "the archive changed while it was read";
    return fail(EIO);
  }
  if (Lib().archive_entry_is_encrypted(entry) != 0) {
    why = "encrypted: KOVA cannot read it";
    return fail(EACCES);
  }
  std::uint64_t end = 0;
  switch (ReadData(out, declaredOf[i], end, why)) {
    case DataEnd::Done: break;
    case DataEnd::EntryCap:
    case DataEnd::PassCap: return fail(EFBIG);
    case DataEnd::Failed:
    case DataEnd::Fatal: return fail(EIO);
  }
  sizeOf[i] = static_cast<long long>(end);
  return sizeOf[i];
}

int OpenArchiveFile(int dirFd, const char* name) {
  const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    const int error = known ? EINVAL : errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

ArchiveSource::ArchiveSource(int fd, const ArchiveLimits& limits)
    : file_(std::make_shared<ArchiveFile>(fd, limits)) {}

ArchiveSource::ArchiveSource(std::shared_ptr<ArchiveFile> file, std::string folder)
    : file_(std::move(file)), folder_(std::move(folder)) {}

ArchiveSource::~ArchiveSource() = default;
ArchiveSource::ArchiveSource(ArchiveSource&&) noexcept = default;
ArchiveSource& ArchiveSource::operator=(ArchiveSource&&) noexcept = default;

ArchiveSource ArchiveSource::Folder(std::string_view folder) const {
  std::string path = Normalized(folder);
  if (!path.empty()) path += '/';
  return {file_, folder_ + path};
}

LookUp ArchiveSource::Look(std::string_view name) const {
  if (!file_->error.empty() || name.empty() || name.find('\0') != std::string_view::npos)
    return {Found::Missing, {}};
  if (LeavesDirectory(name)) return {Found::Outside, {}};
  const std::string path = Normalized(name);
  if (path.empty()) return {Found::NotRegular, {}};
  const bool asFolder = name.back() == '/';
  const std::string full = folder_ + path;
  if (const std::optional<std::size_t> i = file_->Find(full)) {
    switch (file_->entries[*i].kind) {
      case Kind::File:
        if (asFolder) return {Found::Missing, {}};
        return {Found::Exact, std::string(name)};
      case Kind::Link: return {Found::Outside, {}};
      case Kind::Folder:
      case Kind::Special: return {Found::NotRegular, {}};
    }
  }
  if (file_->HasBeneath(full)) return {Found::NotRegular, {}};
  if (asFolder) return {Found::Missing, {}};
  const std::optional<std::string> other =
      SecondLook(name, file_->NamesUnder(folder_), [this](const std::string& entry) {
        const std::optional<std::size_t> i = file_->Find(folder_ + entry);
        return i && file_->entries[*i].kind == Kind::File;
      });
  if (other) return {Found::OtherCase, *other};
  return {Found::Missing, {}};
}

std::optional<std::size_t> ArchiveSource::Readable(std::string_view name) const {
  const LookUp found = Look(name);
  if (!found.There()) {
    why_ = "is not there";
    errno = ENOENT;
    return std::nullopt;
  }
  const std::size_t i = *file_->Find(folder_ + Normalized(found.name));
  if (file_->entries[i].encrypted) {
    why_ = "encrypted: KOVA cannot read it";
    errno = EACCES;
    return std::nullopt;
  }
  return i;
}

int ArchiveSource::Open(std::string_view name) const {
  const std::optional<std::size_t> entry = Readable(name);
  if (!entry) return -1;
  const std::size_t i = *entry;
  const int fd = ::memfd_create("kova-entry", MFD_CLOEXEC);
  if (fd < 0) {
    why_ = std::strerror(errno);
    return -1;
  }
  if (file_->Unpack(i, fd, why_) < 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

long long ArchiveSource::Size(std::string_view name) const {
  const std::optional<std::size_t> entry = Readable(name);
  if (!entry) return -1;
  const std::size_t i = *entry;
  if (file_->sizeOf[i] >= 0) return file_->sizeOf[i];
  // What the header declares is what Open gives, or Open fails.
  if (const long long declared = file_->declaredOf[i]; declared >= 0) {
    if (static_cast<std::uint64_t>(declared) <= file_->Limits().entryBytes) return declared;
    why_ = "unpacks to more than " + Bytes(file_->Limits().entryBytes) + ": KOVA reads no further";
    errno = EFBIG;
    return -1;
  }
  return file_->Unpack(i, -1, why_);
}

bool ArchiveSource::Recognised() const { return file_->recognised; }

std::size_t ArchiveSource::Passes() const { return file_->passes; }

const std::string& ArchiveSource::Error() const { return file_->error; }

const std::vector<ArchiveEntry>& ArchiveSource::Entries() const { return file_->entries; }

std::vector<std::string> ArchiveSource::Refused() const {
  std::vector<std::string> words;
  for (const ArchiveFile::Refusal& r : file_->refused) {
    if (r.everywhere || folder_.empty() || (r.place + "/").starts_with(folder_))
      words.push_back(Quoted(r.name) + ": " + r.words);
  }
  return words;
}

}  // namespace kova::platform
