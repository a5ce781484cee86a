#include "library/collection.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "index/index_file.h"
#include "platform/files.h"
#include "platform/issue_source.h"

namespace kova::library {

namespace {

using platform::ArchiveSource;
// Opens an archive afresh, or gives null with the reason in `why`.
using ArchiveOpener = std::function<std::unique_ptr<ArchiveSource>(std::string& why)>;

// The index is 54 lines; a digest of its first megabyte tells any two indexes apart, and
// a huge file cannot hold the walk up.
constexpr std::size_t MaxDigestBytes = 1 << 20;

// The descriptor of a path of the command line, which the walk and its issues' later
// opens share: a library holds one for each path, none for each issue.
struct Held {
  explicit Held(int descriptor) : fd(descriptor) {}
  ~Held() {
    if (fd >= 0) ::close(fd);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  int fd;
};

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

std::size_t Steps(std::string_view path) {
  return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')) + 1;
}

// The folder `rel` beneath `dirFd`, opened a step at a time without following a link, so
// that nothing a link leads to outside the tree is reached.
int OpenFolder(int dirFd, const std::string& rel) {
  constexpr int Flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int at = ::openat(dirFd, ".", Flags);
  for (std::size_t start = 0; at >= 0 && start < rel.size();) {
    std::size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    const int next = ::openat(at, rel.substr(start, end - start).c_str(), Flags);
    const int error = errno;
    ::close(at);
    errno = error;
    at = next;
    start = end + 1;
  }
  return at;
}

// The archive file `rel` beneath `dirFd`, by the same steps.
int OpenArchiveBeneath(int dirFd, const std::string& rel) {
  const std::size_t slash = rel.rfind('/');
  const int folder = OpenFolder(dirFd, slash == std::string::npos ? "" : rel.substr(0, slash));
  if (folder < 0) return -1;
  const int fd = platform::OpenArchiveFile(
      folder, (slash == std::string::npos ? rel : rel.substr(slash + 1)).c_str());
  const int error = errno;
  ::close(folder);
  errno = error;
  return fd;
}

// An archive read from `fd`, or null with the reason when it cannot be read.
std::unique_ptr<ArchiveSource> ArchiveOf(int fd, const platform::ArchiveLimits& limits,
                                         std::string& why) {
  if (fd < 0) {
    why = std::strerror(errno);
    return nullptr;
  }
  auto archive = std::make_unique<ArchiveSource>(fd, limits);
  if (!archive->Error().empty()) {
    why = archive->Error();
    return nullptr;
  }
  return archive;
}

std::uint64_t DigestOf(int fd) {
  std::uint64_t digest = Fnv1a({});
  char block[16 * 1024];
  for (off_t at = 0; at < static_cast<off_t>(MaxDigestBytes);) {
    const ssize_t n = ::pread(fd, block, sizeof block, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    digest = Fnv1a({block, static_cast<std::size_t>(n)}, digest);
    at += n;
  }
  return digest;
}

// A source that takes the digest of the index as the reader opens it, so that its bytes
// are read once.
class DigestingSource final : public platform::IssueSource {
 public:
  explicit DigestingSource(const platform::IssueSource& inner) : inner_(inner) {}

  platform::LookUp Look(std::string_view name) const override {
    platform::LookUp found = inner_.Look(name);
    if (name == index::IndexFileName && found.There()) indexName_ = found.name;
    return found;
  }
  int Open(std::string_view name) const override {
    const int fd = inner_.Open(name);
    if (fd >= 0 && !indexName_.empty() && name == indexName_) digest_ = DigestOf(fd);
    return fd;
  }
  long long Size(std::string_view name) const override { return inner_.Size(name); }

  std::uint64_t Digest() const { return digest_; }

 private:
  const platform::IssueSource& inner_;
  mutable std::string indexName_;
  mutable std::uint64_t digest_ = 0;
};

// Why an issue cannot be entered, in the checker's words: what would end the reader at
// once. The archive's own reason, where it has one, says more than an errno.
std::string BrokenWords(const index::IssueRead& read, const ArchiveSource* archive) {
  using Code = index::Problem::Code;
  for (const index::Problem& p : read.problems) {
    switch (p.code) {
      case Code::IndexCannotOpen:
        if (archive != nullptr && !archive->Why().empty()) return p.file + ": " + archive->Why();
        [[fallthrough]];
      case Code::IndexNotThere:
      case Code::IndexReadFailed:
      case Code::IndexCloseFailed:
      case Code::TitleImageShort: return p.file + ": " + p.text;
      default: break;
    }
  }
  return {};
}

void ReadIssue(const platform::IssueSource& source, LibraryIssue& issue,
               const ArchiveSource* archive) {
  const DigestingSource digesting(source);
  issue.Read = index::ReadIndex(digesting);
  issue.IndexDigest = digesting.Digest();
  issue.Broken = BrokenWords(issue.Read, archive);
}

struct Child {
  std::string name;
  unsigned char type;
};

bool IsIndex(std::string_view name) {
  return platform::SecondLook(index::IndexFileName, {std::string(name)},
                              [](const std::string&) { return true; })
      .has_value();
}

class Walker {
 public:
  Walker(const WalkLimits& limits, Collection& out) : limits_(limits), out_(out) {}
  void Path(const std::string& path);

 private:
  bool Looked();
  void Note(const std::string& where, const std::string& words) {
    out_.notes.push_back(where + ": " + words);
  }
  std::vector<Child> ReadFolder(int fd, const std::string& where);
  bool Folder(const std::shared_ptr<Held>& root, int fd, const std::string& rel,
              const std::string& where, int depth);
  void FolderChild(const std::shared_ptr<Held>& root, int fd, const Child& child,
                   const std::string& rel, const std::string& where, int depth);
  PathKind Archive(const ArchiveOpener& open, const ArchiveSource& archive,
                   const std::string& where, int depth);
  void NestedArchive(const ArchiveOpener& open, const ArchiveSource& archive,
                     const std::string& name, const std::string& where, int depth);
  void AddFolderIssue(const std::shared_ptr<Held>& root, int fd, const std::string& rel,
                      const std::string& where);
  void AddArchiveIssue(const ArchiveOpener& open, const ArchiveSource& source,
                       const std::string& folder, const std::string& where);

  const WalkLimits& limits_;
  Collection& out_;
  std::size_t looked_ = 0;
  bool stopped_ = false;
};

// Counts an entry looked at; false once the walk has looked at as many as it may.
bool Walker::Looked() {
  if (looked_ < limits_.entries) {
    ++looked_;
    return true;
  }
  if (!stopped_) {
    stopped_ = true;
    out_.notes.push_back("the walk stops after " + std::to_string(limits_.entries) +
                         " entries: what is left is not looked at");
  }
  return false;
}

std::vector<Child> Walker::ReadFolder(int fd, const std::string& where) {
  std::vector<Child> children;
  const int listed = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (dir == nullptr) {
    Note(where, std::string("cannot be read: ") + std::strerror(errno));
    if (listed >= 0) ::close(listed);
    return children;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!Looked()) break;
    children.push_back({std::string(name), entry->d_type});
  }
  ::closedir(dir);
  std::sort(children.begin(), children.end(),
            [](const Child& a, const Child& b) { return a.name < b.name; });
  return children;
}

// Walks the folder `fd`, which is `rel` beneath the path's folder: true when it is an
// issue's.
bool Walker::Folder(const std::shared_ptr<Held>& root, int fd, const std::string& rel,
                    const std::string& where, int depth) {
  const std::vector<Child> children = ReadFolder(fd, where);
  if (std::any_of(children.begin(), children.end(),
                  [](const Child& c) { return IsIndex(c.name); })) {
    AddFolderIssue(root, fd, rel, where);
    return true;
  }
  for (const Child& child : children) {
    if (stopped_) break;
    FolderChild(root, fd, child, Join(rel, child.name), where + "/" + child.name, depth + 1);
  }
  return false;
}

void Walker::FolderChild(const std::shared_ptr<Held>& root, int fd, const Child& child,
                         const std::string& rel, const std::string& where, int depth) {
  unsigned char type = child.type;
  if (type == DT_UNKNOWN) {
    struct stat st;
    if (::fstatat(fd, child.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    type = S_ISDIR(st.st_mode)   ? DT_DIR
           : S_ISREG(st.st_mode) ? DT_REG
           : S_ISLNK(st.st_mode) ? DT_LNK
                                 : DT_UNKNOWN;
  }
  if (type == DT_LNK) {
    Note(where, "a symbolic link: not followed");
    return;
  }
  if (type != DT_DIR && type != DT_REG) return;
  if (depth > limits_.depth) {
    if (type == DT_DIR)
      Note(where, "more than " + std::to_string(limits_.depth) + " levels down: not looked into");
    return;
  }
  if (type == DT_DIR) {
    const int sub =
        ::openat(fd, child.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) {
      Note(where, std::string("cannot be opened: ") + std::strerror(errno));
      return;
    }
    Folder(root, sub, rel, where, depth);
    ::close(sub);
    return;
  }
  const int file = platform::OpenArchiveFile(fd, child.name.c_str());
  if (file < 0) {
    Note(where, std::string("cannot be opened: ") + std::strerror(errno));
    return;
  }
  const ArchiveSource archive(file, limits_.archive);
  // A file of another kind beside the issues is none of the library's.
  if (!archive.Recognised()) return;
  const platform::ArchiveLimits limits = limits_.archive;
  Archive(
      [root, rel, limits](std::string& why) {
        return ArchiveOf(OpenArchiveBeneath(root->fd, rel), limits, why);
      },
      archive, where, depth);
}

// Walks the archive, which is `where` and `depth` levels below its path: an issue when it
// holds one at its root or in its only folder, else a library of what it holds.
PathKind Walker::Archive(const ArchiveOpener& open, const ArchiveSource& archive,
                         const std::string& where, int depth) {
  if (!archive.Error().empty()) {
    LibraryIssue issue;
    issue.Where = where;
    issue.Broken = "the archive cannot be read: " + archive.Error();
    issue.Open = [open](std::string& why) -> std::unique_ptr<platform::IssueSource> {
      return open(why);
    };
    out_.issues.push_back(std::move(issue));
    return PathKind::Issue;
  }
  const std::vector<platform::ArchiveEntry>& entries = archive.Entries();
  std::set<std::string> issueFolders;
  for (const platform::ArchiveEntry& e : entries) {
    const std::size_t slash = e.name.rfind('/');
    if (IsIndex(slash == std::string::npos ? e.name : e.name.substr(slash + 1)))
      issueFolders.insert(slash == std::string::npos ? "" : e.name.substr(0, slash));
  }
  if (issueFolders.count("") != 0) {
    AddArchiveIssue(open, archive, "", where);
    return PathKind::Issue;
  }
  // The folder of the issue that `name` is part of, if any.
  auto issueOf = [&](const std::string& name) -> std::optional<std::string> {
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
      if (issueFolders.count(name.substr(0, slash)) != 0) return name.substr(0, slash);
    }
    return std::nullopt;
  };
  std::set<std::string> tops;
  for (const platform::ArchiveEntry& e : entries) tops.insert(e.name.substr(0, e.name.find('/')));
  const bool oneIssue = issueFolders.size() == 1 && tops.size() == 1 && tops == issueFolders;
  // In the archive's order, so that its reader goes on from entry to entry.
  for (const platform::ArchiveEntry& e : entries) {
    if (stopped_ || !Looked()) break;
    const std::optional<std::string> folder = issueOf(e.name);
    const std::size_t entryDepth = static_cast<std::size_t>(depth) + Steps(e.name);
    if (folder) {
      if (!IsIndex(e.name.substr(folder->size() + 1)) || e.name.rfind('/') != folder->size())
        continue;
      if (entryDepth - 1 > static_cast<std::size_t>(limits_.depth)) {
        Note(where + "/" + *folder,
             "more than " + std::to_string(limits_.depth) + " levels down: not looked into");
        continue;
      }
      AddArchiveIssue(open, archive.Folder(*folder), *folder, where + "/" + *folder);
    } else if (e.kind == platform::ArchiveEntry::Kind::File &&
               entryDepth <= static_cast<std::size_t>(limits_.depth)) {
      NestedArchive(open, archive, e.name, where, static_cast<int>(entryDepth));
    }
  }
  return oneIssue ? PathKind::Issue : PathKind::Library;
}

// The entry `name` of `archive`, walked as an archive when it is one.
void Walker::NestedArchive(const ArchiveOpener& open, const ArchiveSource& archive,
                           const std::string& name, const std::string& where, int depth) {
  const int fd = archive.Open(name);
  if (fd < 0) {
    Note(where + "/" + name, "cannot be read: " + archive.Why());
    return;
  }
  const ArchiveSource inner(fd, limits_.archive);
  if (!inner.Recognised()) return;
  const platform::ArchiveLimits limits = limits_.archive;
  Archive(
      [open, name, limits](std::string& why) -> std::unique_ptr<ArchiveSource> {
        const std::unique_ptr<ArchiveSource> outer = open(why);
        if (outer == nullptr) return nullptr;
        const int entry = outer->Open(name);
        if (entry < 0) {
          why = outer->Why();
          return nullptr;
        }
        return ArchiveOf(entry, limits, why);
      },
      inner, where + "/" + name, depth);
}

void Walker::AddFolderIssue(const std::shared_ptr<Held>& root, int fd, const std::string& rel,
                            const std::string& where) {
  LibraryIssue issue;
  issue.Where = where;
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) {
    issue.Broken = std::string("cannot be opened: ") + std::strerror(errno);
  } else {
    ReadIssue(platform::DirectorySource(own), issue, nullptr);
  }
  issue.Open = [root, rel](std::string& why) -> std::unique_ptr<platform::IssueSource> {
    const int folder = OpenFolder(root->fd, rel);
    if (folder < 0) {
      why = std::strerror(errno);
      return nullptr;
    }
    return std::make_unique<platform::DirectorySource>(folder);
  };
  out_.issues.push_back(std::move(issue));
}

void Walker::AddArchiveIssue(const ArchiveOpener& open, const ArchiveSource& source,
                             const std::string& folder, const std::string& where) {
  LibraryIssue issue;
  issue.Where = where;
  ReadIssue(source, issue, &source);
  issue.Refused = source.Refused();
  issue.Open = [open, folder](std::string& why) -> std::unique_ptr<platform::IssueSource> {
    std::unique_ptr<ArchiveSource> archive = open(why);
    if (archive == nullptr || folder.empty()) return archive;
    return std::make_unique<ArchiveSource>(archive->Folder(folder));
  };
  out_.issues.push_back(std::move(issue));
}

void Walker::Path(const std::string& path) {
  PathFound found{path, PathKind::Missing, {}};
  const std::size_t before = out_.issues.size();
  std::string where = path;
  while (where.size() > 1 && where.back() == '/') where.pop_back();
  // The path is the user's own: a link it names is followed, as any program follows one.
  // Below it, nothing is.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    found.kind = errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Unreadable;
    found.note = std::strerror(errno);
  } else if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
    found.kind = PathKind::Unreadable;
    found.note = "neither a folder nor a regular file";
  } else {
    const int fd = ::open(path.c_str(), (S_ISDIR(st.st_mode) ? O_DIRECTORY : O_NONBLOCK) |
                                            O_RDONLY | O_NOCTTY | O_CLOEXEC);
    struct stat opened;
    if (fd < 0 || ::fstat(fd, &opened) != 0 || opened.st_ino != st.st_ino ||
        opened.st_dev != st.st_dev) {
      found.kind = PathKind::Unreadable;
      found.note = std::strerror(fd < 0 ? errno : EAGAIN);
      if (fd >= 0) ::close(fd);
    } else if (S_ISDIR(st.st_mode)) {
      const auto root = std::make_shared<Held>(fd);
      found.kind = Folder(root, fd, "", where, 0) ? PathKind::Issue : PathKind::Library;
      // A path with no issue in it is one whose index is missing.
      if (found.kind == PathKind::Library && out_.issues.size() == before) {
        AddFolderIssue(root, fd, "", where);
        found.kind = PathKind::Issue;
      }
    } else {
      const auto root = std::make_shared<Held>(fd);
      const platform::ArchiveLimits limits = limits_.archive;
      const ArchiveOpener open = [root, limits](std::string& why) {
        return ArchiveOf(::fcntl(root->fd, F_DUPFD_CLOEXEC, 0), limits, why);
      };
      const ArchiveSource archive(::fcntl(fd, F_DUPFD_CLOEXEC, 0), limits);
      found.kind = archive.Recognised() ? Archive(open, archive, where, 0) : PathKind::ArticleFile;
      if (found.kind == PathKind::Library && out_.issues.size() == before) {
        AddArchiveIssue(open, archive, "", where);
        found.kind = PathKind::Issue;
      }
    }
  }
  out_.paths.push_back(std::move(found));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares by runs of digits and letters ignoring case: -1, 0 or 1.
int CompareNatural(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t endA = i, endB = j;
      while (endA < a.size() && IsDigit(a[endA])) ++endA;
      while (endB < b.size() && IsDigit(b[endB])) ++endB;
      while (i + 1 < endA && a[i] == '0') ++i;
      while (j + 1 < endB && b[j] == '0') ++j;
      if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
      const int digits = a.substr(i, endA - i).compare(b.substr(j, endB - j));
      if (digits != 0) return digits < 0 ? -1 : 1;
      i = endA;
      j = endB;
      continue;
    }
    const auto x = static_cast<unsigned char>(Lower(a[i]));
    const auto y = static_cast<unsigned char>(Lower(b[j]));
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

// Puts the issues in the natural order of their Where. An issue is a few kilobytes: they
// are moved once each, after their order is found, and never copied into a second vector.
void SortByWhere(std::vector<LibraryIssue>& issues) {
  std::vector<std::size_t> order(issues.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return NaturalLess(issues[a].Where, issues[b].Where);
  });
  // order[k] is the issue that goes to place k: each cycle of the permutation in turn.
  std::vector<bool> placed(issues.size());
  for (std::size_t start = 0; start < issues.size(); ++start) {
    if (placed[start]) continue;
    LibraryIssue held = std::move(issues[start]);
    std::size_t at = start;
    while (order[at] != start) {
      issues[at] = std::move(issues[order[at]]);
      placed[at] = true;
      at = order[at];
    }
    issues[at] = std::move(held);
    placed[at] = true;
  }
}

}  // namespace

Collection WalkPaths(const std::vector<std::string>& paths, const WalkLimits& limits) {
  Collection out;
  Walker walker(limits, out);
  for (const std::string& path : paths) walker.Path(path);
  SortByWhere(out.issues);
  return out;
}

bool NaturalLess(std::string_view a, std::string_view b) {
  const int order = CompareNatural(a, b);
  return order != 0 ? order < 0 : a < b;
}

std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t digest) {
  for (const char c : bytes) {
    digest ^= static_cast<unsigned char>(c);
    digest *= 1099511628211ULL;
  }
  return digest;
}

}  // namespace kova::library
