#include "library/reading_state.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace kova::library {

namespace {

// The file is text, one issue a line after a header naming its format:
//
//   kova-reading-state 1
//   STAMP <tab> DIGEST <tab> ARTICLE <tab> TOPLINE <tab> OPENED <tab> WHERE
//
// in decimal but DIGEST (16 hex digits) and OPENED (the mask, in hex), with Where last and
// escaped (backslash, tab, newline, CR and the other control bytes) so that it holds
// neither a tab nor a line end. A record is kept only when its line ends in a newline and
// every field is in range; a bad line costs that issue alone, since each line stands by
// itself and the others are the user's progress on issues it says nothing of. A header
// that does not read, or names a newer format, costs the whole file.
constexpr std::string_view FileName = "reading-state";
constexpr std::string_view LockName = "reading-state.lock";
constexpr std::string_view TempPrefix = "reading-state.tmp-";
constexpr std::string_view HeaderWord = "kova-reading-state ";
constexpr std::uint64_t FormatVersion = 1;

// A stamp past this is not read: adding to one can never overflow.
constexpr std::uint64_t MaxStamp = std::uint64_t{1} << 62;
// The articles' bits, 1 to 50.
constexpr std::uint64_t ArticleBits = ((std::uint64_t{1} << (MaxStateArticles + 1)) - 1) & ~1ULL;
// A line can be no longer than a record with the longest Where, every byte escaped.
constexpr std::size_t MaxLineBytes = 96 + 4 * MaxStateWhere;

std::uint64_t ArticleBit(int article) { return std::uint64_t{1} << article; }

std::string PathIn(const std::string& dir, std::string_view name) {
  std::string path = dir;
  path += '/';
  path += name;
  return path;
}

bool Keepable(const IssueKey& key) {
  return !key.Where.empty() && key.Where.size() <= MaxStateWhere &&
         key.Where.find('\0') == std::string::npos;
}

// --- The file's lines ---

constexpr char HexDigits[] = "0123456789abcdef";

std::string Escaped(std::string_view where) {
  std::string out;
  out.reserve(where.size());
  for (const char ch : where) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += HexDigits[c >> 4];
      out += HexDigits[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The Where an escaped field stands for; false for a raw control byte, an unknown escape
// or an escaped NUL.
bool Unescape(std::string_view field, std::string& where) {
  where.clear();
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c != '\\') {
      where += field[i];
      continue;
    }
    if (++i == field.size()) return false;
    switch (field[i]) {
      case '\\': where += '\\'; break;
      case 't': where += '\t'; break;
      case 'n': where += '\n'; break;
      case 'r': where += '\r'; break;
      case 'x': {
        if (i + 2 >= field.size()) return false;
        const int high = HexValue(field[i + 1]);
        const int low = HexValue(field[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
        where += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return true;
}

// Decimal digits, no sign and no leading zero, of a value up to `max`.
bool ParseDecimal(std::string_view field, std::uint64_t max, std::uint64_t& value) {
  if (field.empty() || field.size() > 19 || (field[0] == '0' && field.size() > 1)) return false;
  std::uint64_t v = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (v > max) return false;
  value = v;
  return true;
}

// One to 16 lower-case hex digits.
bool ParseHex(std::string_view field, std::uint64_t& value) {
  if (field.empty() || field.size() > 16) return false;
  std::uint64_t v = 0;
  for (const char c : field) {
    const int digit = HexValue(c);
    if (digit < 0) return false;
    v = v << 4 | static_cast<std::uint64_t>(digit);
  }
  value = v;
  return true;
}

std::string FormatRecord(const IssueKey& key, const IssueRecord& record) {
  char digest[17];
  for (int i = 0; i < 16; ++i) {
    digest[i] = HexDigits[(key.IndexDigest >> (60 - 4 * i)) & 0xF];
  }
  digest[16] = '\0';
  char opened[17];
  int length = 0;
  std::uint64_t mask = record.Opened;
  do {
    opened[length++] = HexDigits[mask & 0xF];
    mask >>= 4;
  } while (mask != 0);
  std::reverse(opened, opened + length);
  opened[length] = '\0';
  return std::to_string(record.Stamp) + '\t' + digest + '\t' + std::to_string(record.Article) +
         '\t' + std::to_string(record.TopLine) + '\t' + opened + '\t' + Escaped(key.Where) + '\n';
}

// A record line, without its newline; false when any field does not read or is out of range.
bool ParseRecord(std::string_view line, IssueKey& key, IssueRecord& record) {
  std::string_view fields[6];
  for (int i = 0; i < 5; ++i) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return false;
    fields[i] = line.substr(0, tab);
    line.remove_prefix(tab + 1);
  }
  fields[5] = line;
  std::uint64_t stamp = 0;
  std::uint64_t article = 0;
  std::uint64_t topLine = 0;
  std::uint64_t opened = 0;
  if (!ParseDecimal(fields[0], MaxStamp, stamp) || stamp == 0) return false;
  if (fields[1].size() != 16 || !ParseHex(fields[1], key.IndexDigest)) return false;
  if (!ParseDecimal(fields[2], MaxStateArticles, article) || article == 0) return false;
  if (!ParseDecimal(fields[3], MaxStateTopLine, topLine)) return false;
  if (!ParseHex(fields[4], opened) || (opened & ~ArticleBits) != 0) return false;
  record.Article = static_cast<int>(article);
  if ((opened & ArticleBit(record.Article)) == 0) return false;
  if (!Unescape(fields[5], key.Where) || !Keepable(key)) return false;
  record.TopLine = static_cast<int>(topLine);
  record.Opened = opened;
  record.Stamp = stamp;
  return true;
}

// The version a header line names; 0 when it is no header.
std::uint64_t HeaderVersion(std::string_view line) {
  if (line.substr(0, HeaderWord.size()) != HeaderWord) return 0;
  std::uint64_t version = 0;
  if (!ParseDecimal(line.substr(HeaderWord.size()), MaxStamp, version)) return 0;
  return version;
}

// --- Reading the file ---

enum class FileKind : std::uint8_t { Missing, Sound, Damaged, Garbage, Newer, Unreadable };

struct FileRead {
  FileKind Kind = FileKind::Missing;
  IssueRecords Records;
};

// Takes the file's lines one by one: the header, then the records.
class LineReader {
 public:
  explicit LineReader(FileRead& read) : read_(read) {}

  // False once the header has ruled the whole file out.
  bool Line(std::string_view line, bool overlong) {
    if (!headerRead_) {
      headerRead_ = true;
      const std::uint64_t version = overlong ? 0 : HeaderVersion(line);
      if (version == FormatVersion) return true;
      read_.Kind = version > FormatVersion ? FileKind::Newer : FileKind::Garbage;
      return false;
    }
    IssueKey key;
    IssueRecord record;
    if (overlong || !ParseRecord(line, key, record)) {
      read_.Kind = FileKind::Damaged;
      return true;
    }
    auto [at, added] = read_.Records.try_emplace(std::move(key), record);
    if (!added && at->second.Stamp < record.Stamp) at->second = record;
    return true;
  }
  // The file ended: `partial`, with bytes after its last newline; `cut`, at the bound
  // before its end.
  void End(bool partial, bool cut) {
    if (!headerRead_) {
      read_.Kind = FileKind::Garbage;
    } else if ((partial || cut) && read_.Kind == FileKind::Sound) {
      read_.Kind = FileKind::Damaged;
    }
  }

 private:
  FileRead& read_;
  bool headerRead_ = false;
};

// Feeds the descriptor's bytes, up to the bound, to `lines`; false on a read error.
bool ReadLines(int fd, LineReader& lines) {
  std::vector<char> buffer(64 * 1024);
  std::string line;
  bool overlong = false;
  std::size_t total = 0;
  while (total < MaxStateFileBytes) {
    const long got =
        platform::ReadFull(fd, buffer.data(), std::min(buffer.size(), MaxStateFileBytes - total));
    if (got < 0) return false;
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(got));
    while (!chunk.empty()) {
      const std::size_t newline = chunk.find('\n');
      const std::string_view piece = chunk.substr(0, newline);
      if (line.size() + piece.size() > MaxLineBytes) {
        overlong = true;
      } else if (!overlong) {
        line += piece;
      }
      if (newline == std::string_view::npos) break;
      chunk.remove_prefix(newline + 1);
      if (!lines.Line(line, overlong)) return true;
      line.clear();
      overlong = false;
    }
  }
  char more = 0;
  const bool cut = total == MaxStateFileBytes && platform::ReadFull(fd, &more, 1) == 1;
  lines.End(overlong || !line.empty(), cut);
  return true;
}

FileRead ReadStateFile(const std::string& dir) {
  FileRead read;
  // Not blocking: a FIFO put in the file's place must not hold the run up.
  const int fd =
      ::open(PathIn(dir, FileName).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    read.Kind = errno == ENOENT ? FileKind::Missing : FileKind::Unreadable;
    return read;
  }
  struct stat info {};
  read.Kind = FileKind::Sound;
  LineReader lines(read);
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !ReadLines(fd, lines)) {
    read = FileRead{FileKind::Unreadable, {}};
  }
  ::close(fd);
  if (read.Kind == FileKind::Garbage || read.Kind == FileKind::Newer) read.Records.clear();
  return read;
}

// --- Bounds, merge, write ---

using Entry = IssueRecords::value_type;

std::vector<const Entry*> NewestFirst(const IssueRecords& records) {
  std::vector<const Entry*> order;
  order.reserve(records.size());
  for (const Entry& entry : records) order.push_back(&entry);
  std::sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) {
    if (a->second.Stamp != b->second.Stamp) return a->second.Stamp > b->second.Stamp;
    return a->first < b->first;
  });
  return order;
}

// The file's text for the most recent of `records` within the bounds of issues and bytes,
// and those records in `kept`. Newest first, so that a reader stopped by the byte bound
// loses the oldest.
std::string Render(const IssueRecords& records, IssueRecords& kept) {
  std::string text = std::string(HeaderWord) + std::to_string(FormatVersion) + '\n';
  for (const Entry* entry : NewestFirst(records)) {
    if (kept.size() == MaxStateIssues) break;
    const std::string line = FormatRecord(entry->first, entry->second);
    if (text.size() + line.size() > MaxStateFileBytes) break;
    text += line;
    kept.insert(*entry);
  }
  return text;
}

IssueRecords Bounded(IssueRecords records) {
  if (records.size() <= MaxStateIssues) return records;
  IssueRecords kept;
  const std::vector<const Entry*> order = NewestFirst(records);
  for (std::size_t i = 0; i < MaxStateIssues; ++i) kept.insert(*order[i]);
  return kept;
}

// The file's records with the changed ones of `state` merged in: per issue the newer stamp
// wins, and the articles opened in either run stay opened.
IssueRecords Merged(IssueRecords file, const ReadingState& state) {
  for (const IssueKey& key : state.Changed()) {
    const IssueRecord& ours = state.Records().at(key);
    auto [at, added] = file.try_emplace(key, ours);
    if (added) continue;
    const std::uint64_t opened = at->second.Opened | ours.Opened;
    if (ours.Stamp >= at->second.Stamp) at->second = ours;
    at->second.Opened = opened;
  }
  return file;
}

// Makes `dir` and any missing folder above it, each 0700.
bool MakeDirs(const std::string& dir) {
  for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string prefix = dir.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat info {};
  return ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The lock beside the file, held for one save or forget and released when it goes.
class StateLock {
 public:
  StateLock() = default;
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;
  ~StateLock() {
    if (fd_ >= 0) ::close(fd_);
  }

  // False when it cannot be made, or another run holds it through all `tries`.
  bool Take(const std::string& dir, int tries, bool& busy) {
    busy = false;
    fd_ = ::open(PathIn(dir, LockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd_ < 0) return false;
    for (int attempt = 1;; ++attempt) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK || attempt >= tries) break;
      const timespec pause{0, 20'000'000};
      ::nanosleep(&pause, nullptr);
    }
    busy = errno == EWOULDBLOCK;
    return false;
  }

 private:
  int fd_ = -1;
};

// Removes what a save that died left behind; only under the lock, when no save is writing.
void RemoveTemps(const std::string& dir) {
  DIR* folder = ::opendir(dir.c_str());
  if (folder == nullptr) return;
  while (const dirent* entry = ::readdir(folder)) {
    if (std::string_view(entry->d_name).substr(0, TempPrefix.size()) == TempPrefix) {
      ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
  }
  ::closedir(folder);
}

// Writes `text` to a new file beside the state's, flushes it to the disk and renames it
// over the old one: a reader sees the old file or the new, never a part.
bool WriteAtomically(const std::string& dir, const std::string& text) {
  std::string temp = PathIn(dir, TempPrefix) + "XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0 && platform::WriteFull(fd, text.data(), text.size()) &&
            ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), PathIn(dir, FileName).c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the directory.
  const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

std::uint64_t WallClockMs() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

// --- The state of a run ---

ReadingState::ReadingState(IssueRecords records, Clock clock)
    : records_(std::move(records)), clock_(std::move(clock)) {}

IssueRecord* ReadingState::Touch(const IssueKey& key) {
  if (!Keepable(key)) return nullptr;
  IssueRecord& record = records_[key];
  // Later than anything this run stamped, and than the record's last change, whatever the
  // clock says: a clock set back must not make a change lose to an older one.
  const std::uint64_t stamp =
      std::min(std::max({clock_(), lastStamp_ + 1, record.Stamp + 1}), MaxStamp);
  record.Stamp = stamp;
  lastStamp_ = stamp;
  changed_.insert(key);
  return &record;
}

std::optional<RememberedPlace> ReadingState::Remembered(const IssueKey& key) const {
  const auto at = records_.find(key);
  if (at == records_.end()) return std::nullopt;
  return RememberedPlace{at->second.Article, at->second.TopLine};
}

void ReadingState::NoteOpened(const IssueKey& key, int article, int articleCount) {
  if (articleCount < 1 || articleCount > MaxStateArticles) return;
  if (article < 1 || article > articleCount) return;
  IssueRecord* record = Touch(key);
  if (record == nullptr) return;
  if (record->Article != article) {
    record->Article = article;
    record->TopLine = StartTopLine;
  }
  record->Opened |= ArticleBit(article);
}

void ReadingState::NoteLeft(const IssueKey& key, int article, int topLine) {
  if (article < 1 || article > MaxStateArticles) return;
  if (topLine < 0 || topLine > MaxStateTopLine) return;
  IssueRecord* record = Touch(key);
  if (record == nullptr) return;
  record->Article = article;
  record->TopLine = topLine;
  record->Opened |= ArticleBit(article);
}

bool ReadingState::IsRead(const IssueKey& key, int articleCount) const {
  if (articleCount < 1 || articleCount > MaxStateArticles) return false;
  const auto at = records_.find(key);
  if (at == records_.end()) return false;
  const std::uint64_t all = ((std::uint64_t{1} << (articleCount + 1)) - 1) & ~1ULL;
  return (at->second.Opened & all) == all;
}

void ReadingState::Saved(IssueRecords merged) {
  records_ = std::move(merged);
  changed_.clear();
}

// --- Where, load, save, forget ---

StateEnvironment ProcessStateEnvironment() {
  return {std::getenv("KOVA_STATE"), std::getenv("XDG_STATE_HOME"), std::getenv("HOME")};
}

StatePlace FindStatePlace(const StateEnvironment& env, bool noState) {
  if (noState || (env.KovaState != nullptr && EqualsIgnoringCase(env.KovaState, "off"))) {
    return {};
  }
  // Relative paths in these are to be ignored, as if unset.
  const auto absolute = [](const char* path) { return path != nullptr && path[0] == '/'; };
  std::string base;
  if (absolute(env.XdgStateHome)) {
    base = env.XdgStateHome;
  } else if (absolute(env.Home)) {
    base = env.Home;
    while (!base.empty() && base.back() == '/') base.pop_back();
    base += "/.local/state";
  } else {
    return {false, "", StateNoHomeNote};
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  return {true, base + "/kova", ""};
}

LoadedState LoadReadingState(const StatePlace& place, ReadingState::Clock clock) {
  if (!place.On) return {ReadingState({}, std::move(clock)), ""};
  FileRead file = ReadStateFile(place.Dir);
  std::string note;
  switch (file.Kind) {
    case FileKind::Missing:
    case FileKind::Sound: break;
    case FileKind::Damaged: note = StateDamagedNote; break;
    case FileKind::Newer: note = StateNewerNote; break;
    case FileKind::Garbage:
    case FileKind::Unreadable: note = StateUnreadableNote; break;
  }
  return {ReadingState(Bounded(std::move(file.Records)), std::move(clock)), note};
}

std::string SaveReadingState(ReadingState& state, const StatePlace& place, int lockTries) {
  if (!place.On || state.Changed().empty()) return "";
  if (!MakeDirs(place.Dir)) return StateNotSavedNote;
  StateLock lock;
  bool busy = false;
  if (!lock.Take(place.Dir, lockTries, busy)) return busy ? StateBusyNote : StateNotSavedNote;
  // Read again under the lock: another run may have saved since this one started.
  FileRead file = ReadStateFile(place.Dir);
  // Neither a newer format's file nor one that cannot be read is written over: both may
  // hold progress this run cannot see.
  if (file.Kind == FileKind::Newer) return StateNewerNotSavedNote;
  if (file.Kind == FileKind::Unreadable) return StateNotSavedNote;
  IssueRecords kept;
  const std::string text = Render(Merged(std::move(file.Records), state), kept);
  RemoveTemps(place.Dir);
  if (!WriteAtomically(place.Dir, text)) return StateNotSavedNote;
  state.Saved(std::move(kept));
  return "";
}

std::string ForgetReadingState(const StatePlace& place, int lockTries) {
  if (!place.On) return StateOffNote;
  struct stat info {};
  if (::stat(place.Dir.c_str(), &info) != 0 && errno == ENOENT) return "";
  StateLock lock;
  bool busy = false;
  if (!lock.Take(place.Dir, lockTries, busy)) return StateNotForgottenNote;
  RemoveTemps(place.Dir);
  if (::unlink(PathIn(place.Dir, FileName).c_str()) != 0 && errno != ENOENT) {
    return StateNotForgottenNote;
  }
  return "";
}

}  // namespace kova::library
