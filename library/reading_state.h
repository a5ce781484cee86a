// The reading state of a library: per issue, the article last read and where it was left,
// and which articles have been opened. It lives in one text file beside a lock file, in a
// directory of the user's; the file is never trusted, and neither reading nor writing it
// can end the run: what goes wrong is a note for the message line.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace kova::library {

// An issue's identity for its state: where the library found it, and a digest of its
// index, so that an issue replaced by another under the same name starts afresh.
struct IssueKey {
  std::string Where;
  std::uint64_t IndexDigest = 0;

  auto operator<=>(const IssueKey&) const = default;
};

// What is kept of one issue.
struct IssueRecord {
  int Article = 0;           // the article read last, 1 to 50
  int TopLine = 0;           // the viewer's top line when it was left, 0 to 10000
  std::uint64_t Opened = 0;  // bit n set: article n (1 to 50) has been opened
  std::uint64_t Stamp = 0;   // when it last changed, in ms; the larger is the newer

  bool operator==(const IssueRecord&) const = default;
};

using IssueRecords = std::map<IssueKey, IssueRecord>;

// The bounds the file is held to, on reading and on writing.
inline constexpr int MaxStateArticles = 50;
inline constexpr int MaxStateTopLine = 10000;
inline constexpr std::size_t MaxStateIssues = 10000;        // the most recently used are kept
inline constexpr std::size_t MaxStateWhere = 4096;          // bytes of Where; longer is not kept
inline constexpr std::size_t MaxStateFileBytes = 4u << 20;  // read no further; write no more
// The top line an article opens at, before it is left anywhere: line 1 on row 1.
inline constexpr int StartTopLine = 0;

// What the loading, saving and forgetting tell the user, for the message line.
inline constexpr char StateUnreadableNote[] = "^The reading state was unreadable and is ignored.";
inline constexpr char StateDamagedNote[] =
    "^Part of the reading state was unreadable and is ignored.";
inline constexpr char StateNewerNote[] = "^The reading state is of a newer KOVA and is ignored.";
inline constexpr char StateNotSavedNote[] = "^The reading state could not be saved.";
inline constexpr char StateNewerNotSavedNote[] =
    "^The reading state is of a newer KOVA and was not saved.";
inline constexpr char StateBusyNote[] = "^The reading state is in use elsewhere and was not saved.";
inline constexpr char StateNoHomeNote[] = "^The reading state is off: no home directory is set.";
inline constexpr char StateNotForgottenNote[] = "^The reading state could not be forgotten.";
inline constexpr char StateOffNote[] = "^The reading state is off; nothing was forgotten.";

// Where the article of an issue was left.
struct RememberedPlace {
  int Article = 0;
  int TopLine = 0;

  bool operator==(const RememberedPlace&) const = default;
};

// Milliseconds of the wall clock: the stamps of the records.
std::uint64_t WallClockMs();

// The state of a run: what was read at the start, with this run's changes on top. The
// changed issues are remembered, so that a save merges only those into the file.
class ReadingState {
 public:
  using Clock = std::function<std::uint64_t()>;

  explicit ReadingState(IssueRecords records = {}, Clock clock = WallClockMs);

  // Where the issue was left; none when nothing is known of it.
  std::optional<RememberedPlace> Remembered(const IssueKey& key) const;
  // Article `article` of an issue of `articleCount` articles was opened: it is marked
  // opened and becomes the one remembered, at the start unless it already was. Ignored when
  // the numbers are out of range or the key cannot be kept (a Where with NUL, or too long).
  void NoteOpened(const IssueKey& key, int article, int articleCount);
  // Article `article` was left with the viewer's top line at `topLine`.
  void NoteLeft(const IssueKey& key, int article, int topLine);
  // True when every article 1 to `articleCount` of the issue has been opened.
  bool IsRead(const IssueKey& key, int articleCount) const;

  const IssueRecords& Records() const { return records_; }
  const std::set<IssueKey>& Changed() const { return changed_; }

  // After a save: the file's records with this run's merged in, and nothing changed since.
  void Saved(IssueRecords merged);

 private:
  IssueRecord* Touch(const IssueKey& key);

  IssueRecords records_;
  std::set<IssueKey> changed_;
  Clock clock_;
  std::uint64_t lastStamp_ = 0;
};

// The environment the state's place is decided from; null for a variable that is not set.
struct StateEnvironment {
  const char* KovaState = nullptr;     // "off" (in any case) turns the state off
  const char* XdgStateHome = nullptr;  // used when absolute
  const char* Home = nullptr;          // else ~/.local/state
};

// The process's own environment, for the program.
StateEnvironment ProcessStateEnvironment();

// Whether the state is kept, and in which directory.
struct StatePlace {
  bool On = false;
  std::string Dir;   // ".../kova" when on
  std::string Note;  // when it is off for a reason the user did not give
};

// The one decision: off with KOVA_STATE=off or the program's --no-state (`noState`), else
// $XDG_STATE_HOME/kova when that is an absolute path, else $HOME/.local/state/kova when
// HOME is absolute, else off with a note.
StatePlace FindStatePlace(const StateEnvironment& env, bool noState);

// The state read at the start of a run, and what was wrong with the file.
struct LoadedState {
  ReadingState State;
  std::string Note;  // empty when the file was sound or missing
};

// Reads the state of `place`; an empty state when it is off. A missing file is an empty
// state; an unreadable one, one of a newer format, or one in which no header can be read is
// an empty state with a note; a damaged record is dropped with a note and the others kept.
LoadedState LoadReadingState(const StatePlace& place, ReadingState::Clock clock = WallClockMs);

// How long a save waits for another run's save to finish: tries 20 ms apart.
inline constexpr int StateLockTries = 100;

// Merges the changed records of `state` into the file under the lock (the newer stamp
// wins an issue; its opened articles are those of both), keeps the most recent issues
// within the bounds, and replaces the file atomically. Nothing is written when the state
// is off or nothing changed, nor over a file of a newer format or one that cannot be read.
// Gives a note when it could not save; the changes are then kept for the next save.
std::string SaveReadingState(ReadingState& state, const StatePlace& place,
                             int lockTries = StateLockTries);

// Removes the state file of `place` (--forget); a note when it could not, or is off.
std::string ForgetReadingState(const StatePlace& place, int lockTries = StateLockTries);

}  // namespace kova::library
