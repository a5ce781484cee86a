// The reading state: its queries and updates, its file read back after a save, the broken
// files it must shrug off, its bound, two runs saving in turn, and where it lives.
#include "library/reading_state.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace kova::library {
namespace {

namespace fs = std::filesystem;

// The second member is what a saved line shows as 16 hex digits: 0x1111 here is 0000000000001111
// in LineA. Change a key and its line together, or the lookups after a load miss.
const IssueKey IssueA{"News/Issue 1", 0x1111};
const IssueKey IssueB{"News/Issue 2.zip", 0x2222};
const IssueKey IssueC{"Run.zip/Issue 3", 0x3333};

// A clock the test sets: stamps are then known and two states can be ordered.
struct TestClock {
  std::uint64_t now = 1000;
  ReadingState::Clock Get() {
    // The lambda holds `this`, so a state sees each later change of `now`, and the clock must
    // outlive the states that were given it.
    return [this] { return now; };
  }
};

// A fresh directory per test; the state's place is a folder inside it not made yet, as on
// a first run.
class StateDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the real name over the six X's, so it needs this writable string and not a
    // literal; `pattern` then holds the folder's path.
    std::string pattern = (fs::temp_directory_path() / "kova-state-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    top_ = pattern;
    place_ = {true, (top_ / "state" / "kova").string(), ""};
  }
  void TearDown() override {
    // Permissions come back before the removal, since a folder left at 0500 would not let its
    // entries be deleted by an ordinary user.
    for (const std::string& path : locked_) ::chmod(path.c_str(), 0700);
    fs::remove_all(top_);
  }

  std::string FilePath() const { return place_.Dir + "/reading-state"; }
  void WriteFile(const std::string& bytes) {
    fs::create_directories(place_.Dir);
    std::ofstream out(FilePath(), std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good());
  }
  std::string ReadFile() const {
    std::ifstream in(FilePath(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // Takes permissions away from `path`; TearDown gives them back.
  void Chmod(const std::string& path, mode_t mode) {
    // The path is noted only once its mode has changed. The same path may be noted twice, which
    // just repeats the chmod in TearDown.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    locked_.push_back(path);
  }
  // Permission bits do not stop root, so the tests that count on a refused read or write skip
  // themselves when this is true.
  static bool Root() { return ::geteuid() == 0; }

  fs::path top_;
  StatePlace place_;
  TestClock clock_;
  std::vector<std::string> locked_;
};

// --- Queries and updates ---

TEST(ReadingStateQueries, OpenedAndLeftArticlesAreRemembered) {
  ReadingState state;
  EXPECT_FALSE(state.Remembered(IssueA).has_value());
  state.NoteOpened(IssueA, 3, 5);
  EXPECT_EQ(state.Remembered(IssueA), (RememberedPlace{3, StartTopLine}));
  state.NoteLeft(IssueA, 3, 120);
  EXPECT_EQ(state.Remembered(IssueA), (RememberedPlace{3, 120}));
  // Opening it again keeps the place; opening another starts that one at the top.
  state.NoteOpened(IssueA, 3, 5);
  EXPECT_EQ(state.Remembered(IssueA), (RememberedPlace{3, 120}));
  state.NoteOpened(IssueA, 4, 5);
  EXPECT_EQ(state.Remembered(IssueA), (RememberedPlace{4, StartTopLine}));
  // The same Where with another index is another issue.
  EXPECT_FALSE(state.Remembered({IssueA.Where, 0x9999}).has_value());
}

// Each opened article sets a mark of its own, so order and gaps do not matter: after 1 and 3 the
// issue is unread, and 2 completes it. The count is given by the caller, so the same marks that
// make an issue of 3 read leave one of 4 unread.
TEST(ReadingStateQueries, AnIssueIsReadWhenEveryArticleWasOpened) {
  ReadingState state;
  EXPECT_FALSE(state.IsRead(IssueA, 3));
  state.NoteOpened(IssueA, 1, 3);
  state.NoteOpened(IssueA, 3, 3);
  EXPECT_FALSE(state.IsRead(IssueA, 3));
  state.NoteLeft(IssueA, 2, 0);  // left, so opened
  EXPECT_TRUE(state.IsRead(IssueA, 3));
  EXPECT_FALSE(state.IsRead(IssueA, 4));
  // An issue with no articles is not read, though "every article was opened" would hold for it
  // trivially.
  EXPECT_FALSE(state.IsRead(IssueA, 0));
  for (int article = 1; article <= MaxStateArticles; ++article) {
    state.NoteOpened(IssueB, article, MaxStateArticles);
  }
  EXPECT_TRUE(state.IsRead(IssueB, MaxStateArticles));
  // Articles past the bound cannot be noted, so an issue that has more of them than the bound
  // cannot become read.
  EXPECT_FALSE(state.IsRead(IssueB, MaxStateArticles + 1));
}

TEST(ReadingStateQueries, OutOfRangeUpdatesAndUnkeepableKeysChangeNothing) {
  ReadingState state;
  // The explicit length keeps the NUL and the "b"; built from the literal alone, the string would
  // stop at "a" and be a valid key.
  const std::string nul("a\0b", 3);
  const std::string longWhere(MaxStateWhere + 1, 'w');
  // clang-format off
  const std::function<void()> updates[] = {
      [&] { state.NoteOpened(IssueA, 0, 5); },
      [&] { state.NoteOpened(IssueA, 6, 5); },
      [&] { state.NoteOpened(IssueA, 51, 51); },
      [&] { state.NoteLeft(IssueA, 0, 1); },
      [&] { state.NoteLeft(IssueA, 51, 1); },
      [&] { state.NoteLeft(IssueA, 1, -1); },
      [&] { state.NoteLeft(IssueA, 1, MaxStateTopLine + 1); },
      [&] { state.NoteOpened({nul, 1}, 1, 1); },
      [&] { state.NoteOpened({"", 1}, 1, 1); },
      [&] { state.NoteLeft({longWhere, 1}, 1, 1); },
  };
  // clang-format on
  for (std::size_t i = 0; i < std::size(updates); ++i) {
    // All the updates run on one state, so an update that did leave a record would make the later
    // ones fail too; the first index reported is the one to look at.
    updates[i]();
    EXPECT_TRUE(state.Records().empty()) << "update " << i;
    EXPECT_TRUE(state.Changed().empty()) << "update " << i;
  }
  // Each limit is met exactly here: the longest Where, the last article and the greatest top line.
  // This shows the refusals above begin one past the limit and not at it.
  state.NoteLeft({std::string(MaxStateWhere, 'w'), 1}, 50, MaxStateTopLine);
  EXPECT_EQ(state.Records().size(), 1u);
}

TEST(ReadingStateQueries, StampsRiseEvenWhenTheClockGoesBack) {
  TestClock clock;
  ReadingState state({{IssueA, {1, 1, 2, 5000}}}, clock.Get());
  state.NoteLeft(IssueA, 1, 9);  // the clock (1000) is behind the record's stamp
  EXPECT_EQ(state.Records().at(IssueA).Stamp, 5001u);
  state.NoteLeft(IssueB, 1, 9);
  state.NoteLeft(IssueC, 1, 9);
  // The clock stands still at 1000 between these two updates. Stamps must still differ, since they
  // decide which record wins a merge and which are dropped at the bound.
  EXPECT_LT(state.Records().at(IssueB).Stamp, state.Records().at(IssueC).Stamp);
}

// --- The file ---

TEST_F(StateDirTest, SavedStateReadsBackTheSame) {
  ReadingState state({}, clock_.Get());
  // Where may hold any byte but NUL.
  std::string nasty = "a\tb\nc\\d\re\x01\x1f\x7f\xff \\x41 \\";
  // The Where holds the characters that separate fields and lines, and also the plain text \x41,
  // which must come back as those four characters and not as "A". This key and the next take the
  // two ends of the 64-bit range, 0 and all ones.
  const IssueKey odd{nasty, 0};
  const IssueKey high{"/abs/path", ~std::uint64_t{0}};
  state.NoteOpened(IssueA, 1, 5);
  state.NoteLeft(IssueA, 2, 0);
  state.NoteLeft(odd, 50, MaxStateTopLine);
  state.NoteOpened(high, 7, 50);
  ASSERT_EQ(SaveReadingState(state, place_), "");
  EXPECT_TRUE(state.Changed().empty());

  LoadedState loaded = LoadReadingState(place_);
  EXPECT_EQ(loaded.Note, "");
  EXPECT_EQ(loaded.State.Records(), state.Records());
  EXPECT_EQ(loaded.State.Remembered(odd), (RememberedPlace{50, MaxStateTopLine}));
  EXPECT_EQ(loaded.State.Remembered(IssueA), (RememberedPlace{2, 0}));
  // Article 1 was only opened and article 2 only left, yet both count as opened after the load:
  // moving on to article 2 did not drop the mark of article 1.
  EXPECT_TRUE(loaded.State.IsRead(IssueA, 2));

  struct stat info {};
  ASSERT_EQ(::stat(FilePath().c_str(), &info), 0);
  // The file is for its owner alone, and so is the folder checked next, which the save itself had
  // to make.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(place_.Dir.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // One line an issue, and nothing left beside the file but its lock.
  const std::string text = ReadFile();
  // The four are the header and three issues. The newline inside the odd Where must be escaped, or
  // there would be a fifth.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(place_.Dir)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no set order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"reading-state", "reading-state.lock"}));
}

TEST_F(StateDirTest, NothingIsWrittenWhenNothingChanged) {
  ReadingState state;
  EXPECT_EQ(SaveReadingState(state, place_), "");
  // Not even the folder is made, so a run that opens no article leaves no trace on disk.
  EXPECT_FALSE(fs::exists(place_.Dir));
}

TEST_F(StateDirTest, ALeftoverOfADeadSaveIsRemoved) {
  fs::create_directories(place_.Dir);
  // The unnamed stream is closed at the end of this statement, so the half-written file is on disk
  // before the save looks for leftovers.
  std::ofstream(place_.Dir + "/reading-state.tmp-Ab12Cd") << "half";
  ReadingState state;
  state.NoteOpened(IssueA, 1, 1);
  ASSERT_EQ(SaveReadingState(state, place_), "");
  EXPECT_FALSE(fs::exists(place_.Dir + "/reading-state.tmp-Ab12Cd"));
}

const std::string Header = "kova-reading-state 1\n";
// Sound records of IssueA and IssueB, as a save writes them.
const std::string LineA = "1000\t0000000000001111\t2\t40\t6\tNews/Issue 1\n";
// The fields are the stamp, the key's number in hex, the article, its top line, the opened
// articles as hex bits, and the Where. Bit n stands for article n: 2 here is article 1 alone, and
// the 6 in LineA is articles 1 and 2.
const std::string LineB = "1001\t0000000000002222\t1\t1\t2\tNews/Issue 2.zip\n";

struct BrokenFile {
  const char* name;
  std::string bytes;
  const char* note;
  std::size_t kept;  // records still read
};

// The rows show two kinds of loss. Trouble in the header costs the whole file and gives the
// unreadable or the newer note; trouble in a record costs that record alone and gives the damaged
// note. A record without its final newline counts as cut even if its text is whole, and a huge
// line is skipped so that the one after it is still read. A duplicate is no damage.
std::vector<BrokenFile> BrokenFiles() {
  // Most rows finish this start with an article, a top line, opened bits and a Where, with one
  // thing wrong. Ending it with 1, 1, 4, X sets bit 2 only, so the current article 1 is not among
  // the opened ones and the record is dropped. The row for article 51 sets bit 51 as well, to
  // agree with its article.
  const std::string bad = "1002\t0000000000003333\t";  // stamp and digest of a third issue
  // clang-format off
  return {
      {"sound",                Header + LineA + LineB, "", 2},
      {"empty",                "", StateUnreadableNote, 0},
      {"garbage",              std::string("\x89PNG\r\n\x1a\n\0\0", 10), StateUnreadableNote, 0},
      {"header cut",           "kova-reading-st", StateUnreadableNote, 0},
      {"header without end",   "kova-reading-state 1", StateUnreadableNote, 0},
      {"no header",            LineA + LineB, StateUnreadableNote, 0},
      {"version 0",            "kova-reading-state 0\n" + LineA, StateUnreadableNote, 0},
      {"version not a number", "kova-reading-state 1x\n" + LineA, StateUnreadableNote, 0},
      {"newer version",        "kova-reading-state 2\n" + LineA, StateNewerNote, 0},
      {"cut mid-line",         Header + LineA + LineB.substr(0, 20), StateDamagedNote, 1},
      {"cut before newline",   Header + LineA + LineB.substr(0, LineB.size() - 1),
                               StateDamagedNote, 1},
      {"duplicate, newer kept",
       Header + LineA + "1005\t0000000000001111\t3\t7\t8\tNews/Issue 1\n", "", 1},
      {"article 0",            Header + LineA + bad + "0\t1\t1\tX\n", StateDamagedNote, 1},
      {"article 51",           Header + LineA + bad + "51\t1\t8000000000000\tX\n",
                               StateDamagedNote, 1},
      {"top line past 10000",  Header + LineA + bad + "1\t10001\t2\tX\n", StateDamagedNote, 1},
      {"negative top line",    Header + LineA + bad + "1\t-1\t2\tX\n", StateDamagedNote, 1},
      {"opened bit 0",         Header + LineA + bad + "1\t1\t3\tX\n", StateDamagedNote, 1},
      {"opened bit 51",        Header + LineA + bad + "1\t1\t8000000000002\tX\n",
                               StateDamagedNote, 1},
      {"article not opened",   Header + LineA + bad + "1\t1\t4\tX\n", StateDamagedNote, 1},
      {"stamp 0",              Header + LineA + "0\t0000000000003333\t1\t1\t2\tX\n",
                               StateDamagedNote, 1},
      {"stamp too large",      Header + LineA + "99999999999999999999\t0000000000003333\t1\t1\t2\tX\n",
                               StateDamagedNote, 1},
      {"short digest",         Header + LineA + "1002\t000000000003333\t1\t1\t2\tX\n",
                               StateDamagedNote, 1},
      {"missing field",        Header + LineA + bad + "1\t1\tX\n", StateDamagedNote, 1},
      {"empty where",          Header + LineA + bad + "1\t1\t2\t\n", StateDamagedNote, 1},
      {"raw tab in where",     Header + LineA + bad + "1\t1\t2\tX\tY\n", StateDamagedNote, 1},
      {"unknown escape",       Header + LineA + bad + "1\t1\t2\tX\\q\n", StateDamagedNote, 1},
      {"escaped NUL",          Header + LineA + bad + "1\t1\t2\tX\\x00\n", StateDamagedNote, 1},
      {"escape cut",           Header + LineA + bad + "1\t1\t2\tX\\x4\n", StateDamagedNote, 1},
      {"where too long",       Header + LineA + bad + "1\t1\t2\t" +
                               std::string(MaxStateWhere + 1, 'w') + "\n", StateDamagedNote, 1},
      {"huge line",            Header + LineA + std::string(1 << 20, 'z') + "\n" + LineB,
                               StateDamagedNote, 2},
      {"huge line at the end", Header + LineA + std::string(1 << 20, 'z'), StateDamagedNote, 1},
  };
  // clang-format on
}

TEST_F(StateDirTest, BrokenFilesGiveWhatCanBeTrustedAndANote) {
  for (const BrokenFile& c : BrokenFiles()) {
    WriteFile(c.bytes);
    const LoadedState loaded = LoadReadingState(place_);
    EXPECT_EQ(loaded.Note, c.note) << c.name;
    EXPECT_EQ(loaded.State.Records().size(), c.kept) << c.name;
    // Each row that keeps anything begins with a sound LineA, so IssueA has to be among the
    // survivors; the count alone would not show which record was kept.
    if (c.kept > 0) {
      EXPECT_TRUE(loaded.State.Remembered(IssueA).has_value()) << c.name;
    }
  }
  WriteFile(Header + LineA + "1005\t0000000000001111\t3\t7\t8\tNews/Issue 1\n" + LineA);
  EXPECT_EQ(LoadReadingState(place_).State.Remembered(IssueA), (RememberedPlace{3, 7}));
}

TEST_F(StateDirTest, AFileBeyondTheByteBoundIsReadUpToIt) {
  // Lines of one issue each, newest first as a save writes them, past the bound.
  std::string text = Header;
  int lines = 0;
  // Going 1000 bytes past the bound puts the last line, far shorter than that, wholly beyond what
  // is read, so its issue must be missing below.
  while (text.size() <= MaxStateFileBytes + 1000) {
    // The number in the key is the same on every line; the differing Where alone makes them
    // separate issues.
    text += std::to_string(900000 - lines) + "\t0000000000000001\t1\t1\t2\tIssue " +
            std::to_string(lines) + "\n";
    ++lines;
  }
  WriteFile(text);
  const LoadedState loaded = LoadReadingState(place_);
  EXPECT_EQ(loaded.Note, StateDamagedNote);
  EXPECT_EQ(loaded.State.Records().size(), MaxStateIssues);
  EXPECT_TRUE(loaded.State.Remembered({"Issue 0", 1}).has_value());
  EXPECT_FALSE(loaded.State.Remembered({"Issue " + std::to_string(lines - 1), 1}).has_value());
}

TEST_F(StateDirTest, WhatIsInTheFilesPlaceIsNoFile) {
  const std::function<void()> makes[] = {
      [&] { fs::create_directories(FilePath()); },
      [&] { ASSERT_EQ(::mkfifo(FilePath().c_str(), 0600), 0); },  // must not block
      [&] { fs::create_symlink("/nonexistent/state", FilePath()); },
  };
  // A folder or a pipe in the file's place is reported. A link to nothing reads like a file not
  // made yet, so it gives no note.
  const char* notes[] = {StateUnreadableNote, StateUnreadableNote, ""};
  for (std::size_t i = 0; i < std::size(makes); ++i) {
    // Each case starts from an empty folder, since the pipe could not be made where the folder of
    // the case before still stands.
    fs::remove_all(place_.Dir);
    fs::create_directories(place_.Dir);
    makes[i]();
    const LoadedState loaded = LoadReadingState(place_);
    EXPECT_EQ(loaded.Note, notes[i]) << "case " << i;
    EXPECT_TRUE(loaded.State.Records().empty()) << "case " << i;
  }
}

TEST_F(StateDirTest, AnUnreadableFileIsIgnoredAndNotWrittenOver) {
  if (Root()) GTEST_SKIP() << "root reads any file";
  WriteFile(Header + LineA);
  Chmod(FilePath(), 0);
  LoadedState loaded = LoadReadingState(place_);
  EXPECT_EQ(loaded.Note, StateUnreadableNote);
  EXPECT_TRUE(loaded.State.Records().empty());
  loaded.State.NoteOpened(IssueB, 1, 1);
  // The folder is still writable, so the file could be replaced without being read. The save must
  // refuse by itself, or the record in it would be lost.
  EXPECT_EQ(SaveReadingState(loaded.State, place_), StateNotSavedNote);
  ::chmod(FilePath().c_str(), 0600);
  EXPECT_EQ(ReadFile(), Header + LineA);
}

TEST_F(StateDirTest, ANewerFormatIsNotWrittenOverButGarbageIs) {
  const std::string newer = "kova-reading-state 2\nwhatever it holds\n";
  WriteFile(newer);
  LoadedState loaded = LoadReadingState(place_);
  loaded.State.NoteOpened(IssueA, 1, 1);
  EXPECT_EQ(SaveReadingState(loaded.State, place_), StateNewerNotSavedNote);
  EXPECT_EQ(ReadFile(), newer);
  EXPECT_FALSE(loaded.State.Changed().empty());  // kept for a later save

  // The same state is saved again, now over a file that opens but holds nothing of use. That one
  // may be replaced, and the change held back by the refusal above reaches the disk.
  WriteFile("garbage\n");
  EXPECT_EQ(SaveReadingState(loaded.State, place_), "");
  const LoadedState again = LoadReadingState(place_);
  EXPECT_EQ(again.Note, "");
  EXPECT_TRUE(again.State.Remembered(IssueA).has_value());
}

// --- The bound ---

TEST_F(StateDirTest, TheMostRecentTenThousandIssuesAreKept) {
  ReadingState state({}, clock_.Get());
  // The loop runs once more than the bound allows, with rising stamps, so exactly one record must
  // go, and it is Issue 0 with stamp 1000.
  for (std::size_t i = 0; i <= MaxStateIssues; ++i) {
    clock_.now = 1000 + i;
    state.NoteOpened({"Issue " + std::to_string(i), i}, 1, 1);
  }
  ASSERT_EQ(SaveReadingState(state, place_), "");
  // The save trims the state in memory as well, so it matches what was written.
  EXPECT_EQ(state.Records().size(), MaxStateIssues);
  const LoadedState loaded = LoadReadingState(place_);
  EXPECT_EQ(loaded.State.Records().size(), MaxStateIssues);
  EXPECT_FALSE(loaded.State.Remembered({"Issue 0", 0}).has_value());
  EXPECT_TRUE(loaded.State.Remembered({"Issue 1", 1}).has_value());
  EXPECT_TRUE(loaded.State.Remembered({"Issue 10000", 10000}).has_value());

  // Using an old one again makes it the newest: the oldest other goes.
  LoadedState next = LoadReadingState(place_, clock_.Get());
  // The highest stamp so far is 11000, for Issue 10000, so 20000 makes Issue 0 the newest. With it
  // there is again one too many, and Issue 1, at 1001, is now the oldest.
  clock_.now = 20000;
  next.State.NoteOpened({"Issue 0", 0}, 1, 1);
  ASSERT_EQ(SaveReadingState(next.State, place_), "");
  const LoadedState last = LoadReadingState(place_);
  EXPECT_TRUE(last.State.Remembered({"Issue 0", 0}).has_value());
  EXPECT_FALSE(last.State.Remembered({"Issue 1", 1}).has_value());
}

TEST_F(StateDirTest, AFileOfMoreThanTheBoundKeepsItsNewest) {
  std::string text = Header;
  for (std::size_t i = 0; i <= MaxStateIssues; ++i) {
    // Stamps out of order: issue 5000 is the oldest.
    const std::size_t stamp = i == 5000 ? 1 : 2 + i;
    text +=
        std::to_string(stamp) + "\t0000000000000001\t1\t1\t2\tIssue " + std::to_string(i) + "\n";
  }
  WriteFile(text);
  const LoadedState loaded = LoadReadingState(place_);
  EXPECT_EQ(loaded.Note, "");
  EXPECT_EQ(loaded.State.Records().size(), MaxStateIssues);
  // Issue 5000 stands in the middle of the file, so dropping the first or the last line read would
  // not pass. Issue 0 has stamp 2, the next oldest, and just stays.
  EXPECT_FALSE(loaded.State.Remembered({"Issue 5000", 1}).has_value());
  EXPECT_TRUE(loaded.State.Remembered({"Issue 0", 1}).has_value());
}

// --- Two runs ---

TEST_F(StateDirTest, TwoRunsSavingInTurnLoseNeithersProgress) {
  TestClock clockA, clockB;
  // Both runs load before either saves, so neither has the other's changes in memory; only a merge
  // with the file at save time can bring them together.
  LoadedState a = LoadReadingState(place_, clockA.Get());
  LoadedState b = LoadReadingState(place_, clockB.Get());
  clockA.now = 100;
  a.State.NoteLeft(IssueA, 2, 40);
  a.State.NoteOpened(IssueC, 1, 3);
  clockB.now = 200;
  b.State.NoteLeft(IssueB, 1, 7);
  b.State.NoteOpened(IssueC, 3, 3);  // later than A's change to the same issue
  ASSERT_EQ(SaveReadingState(b.State, place_), "");
  // A saves last but with older stamps. If the last writer won, IssueC would go back to article 1.
  ASSERT_EQ(SaveReadingState(a.State, place_), "");

  const LoadedState both = LoadReadingState(place_);
  EXPECT_EQ(both.State.Remembered(IssueA), (RememberedPlace{2, 40}));
  EXPECT_EQ(both.State.Remembered(IssueB), (RememberedPlace{1, 7}));
  // The newer change wins the place; the articles either opened stay opened.
  EXPECT_EQ(both.State.Remembered(IssueC), (RememberedPlace{3, StartTopLine}));
  // Bits 1 and 3 are set: article 1 was opened by A and article 3 by B. The opened bits are
  // joined, while the place is taken whole from the newer record.
  EXPECT_EQ(both.State.Records().at(IssueC).Opened, 0b1010u);
  // A's run now knows what B saved.
  EXPECT_EQ(a.State.Records(), both.State.Records());
}

TEST_F(StateDirTest, ASaveWaitsForTheLockAndGivesUp) {
  fs::create_directories(place_.Dir);
  const std::string lockPath = place_.Dir + "/reading-state.lock";
  // A flock lock belongs to the open file and not to the process, so this separate descriptor
  // shuts out the save just as another run would.
  const int other = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  ReadingState state;
  state.NoteOpened(IssueA, 1, 1);
  // The last argument bounds the wait, which keeps the test short. Giving up must leave no file,
  // and the change must stay in the state for the save that follows the release.
  EXPECT_EQ(SaveReadingState(state, place_, 2), StateBusyNote);
  EXPECT_FALSE(fs::exists(FilePath()));
  ::close(other);
  EXPECT_EQ(SaveReadingState(state, place_, 1), "");
  EXPECT_TRUE(LoadReadingState(place_).State.Remembered(IssueA).has_value());
}

// --- A place that cannot be written ---

TEST_F(StateDirTest, AnUnwritablePlaceIsANoteAndKeepsTheChanges) {
  // A plain file cannot have a folder under it, whoever asks, so this half holds for root too and
  // comes before the skip.
  std::ofstream(top_ / "file") << "not a folder";
  const StatePlace underFile{true, (top_ / "file" / "kova").string(), ""};
  ReadingState state;
  state.NoteOpened(IssueA, 1, 1);
  EXPECT_EQ(SaveReadingState(state, underFile), StateNotSavedNote);
  EXPECT_FALSE(state.Changed().empty());
  // The path leads through a file, which differs from a place not made yet: a missing folder loads
  // with no note, this one gives a note.
  EXPECT_EQ(LoadReadingState(underFile).Note, StateUnreadableNote);

  if (Root()) GTEST_SKIP() << "root writes any folder";
  fs::create_directories(place_.Dir);
  // With 0500 the folder can be listed and entered but nothing can be made in it, so not even the
  // lock may appear.
  Chmod(place_.Dir, 0500);
  EXPECT_EQ(SaveReadingState(state, place_), StateNotSavedNote);
  EXPECT_TRUE(fs::is_empty(place_.Dir));
  Chmod(place_.Dir, 0700);
  // The lock can be made, the file not.
  ASSERT_EQ(SaveReadingState(state, place_), "");
  state.NoteOpened(IssueB, 1, 1);
  // The lock is left from the save just done and can still be opened, so this save gets further
  // than the first and fails at making its new file.
  Chmod(place_.Dir, 0500);
  EXPECT_EQ(SaveReadingState(state, place_), StateNotSavedNote);
  EXPECT_FALSE(LoadReadingState(place_).State.Remembered(IssueB).has_value());
}

// --- Forget ---

TEST_F(StateDirTest, ForgetClearsTheStateAndARunSavesOnlyItsChangesAfter) {
  ReadingState first;
  first.NoteOpened(IssueA, 1, 1);
  ASSERT_EQ(SaveReadingState(first, place_), "");
  LoadedState running = LoadReadingState(place_);
  ASSERT_TRUE(running.State.Remembered(IssueA).has_value());

  EXPECT_EQ(ForgetReadingState(place_), "");
  LoadedState after = LoadReadingState(place_);
  EXPECT_EQ(after.Note, "");
  EXPECT_TRUE(after.State.Records().empty());

  // The running state still holds IssueA in its records, but not among its changes. A save that
  // wrote all the records would bring the forgotten issue back.
  running.State.NoteOpened(IssueB, 1, 1);
  ASSERT_EQ(SaveReadingState(running.State, place_), "");
  after = LoadReadingState(place_);
  EXPECT_FALSE(after.State.Remembered(IssueA).has_value());
  EXPECT_TRUE(after.State.Remembered(IssueB).has_value());

  const StatePlace nowhere{true, (top_ / "none" / "kova").string(), ""};
  // Forgetting where nothing was saved is a success, and it must not create the folder on the way.
  EXPECT_EQ(ForgetReadingState(nowhere), "");
  EXPECT_FALSE(fs::exists(nowhere.Dir));
}

// --- The place and the off switch ---

TEST(StatePlaceTest, TheEnvironmentDecidesWhetherAndWhere) {
  // clang-format off
  const struct {
    // A null stands for a variable that is not set. The second value is used only if it is an
    // absolute path; if it is unset, empty or relative, the third one is used with /.local/state
    // added, and it must be absolute too. A slash at the end is not doubled, so "/" gives "/kova".
    const char* kovaState; const char* xdg; const char* home; bool noState;
    bool on; std::string dir; std::string note;
  } cases[] = {
      {nullptr, "/x/state", "/home/u", false,  true, "/x/state/kova", ""},
      {nullptr, "/x/state/", "/home/u", false, true, "/x/state/kova", ""},
      {nullptr, "/", "/home/u", false,         true, "/kova", ""},
      {nullptr, nullptr, "/home/u", false,     true, "/home/u/.local/state/kova", ""},
      {nullptr, "", "/home/u/", false,         true, "/home/u/.local/state/kova", ""},
      {nullptr, "rel/state", "/home/u", false, true, "/home/u/.local/state/kova", ""},
      {nullptr, "/x", nullptr, false,          true, "/x/kova", ""},
      {"on", "/x", "/home/u", false,           true, "/x/kova", ""},
      {"", "/x", "/home/u", false,             true, "/x/kova", ""},
      {"off", "/x", "/home/u", false,          false, "", ""},
      {"OFF", "/x", "/home/u", false,          false, "", ""},
      {nullptr, "/x", "/home/u", true,         false, "", ""},
      {nullptr, nullptr, nullptr, false,       false, "", StateNoHomeNote},
      {nullptr, "", "", false,                 false, "", StateNoHomeNote},
      {nullptr, "rel", "home/u", false,        false, "", StateNoHomeNote},
  };
  // clang-format on
  for (const auto& c : cases) {
    const StatePlace place = FindStatePlace({c.kovaState, c.xdg, c.home}, c.noState);
    // A std::string must not be built from a null pointer, so an unset value is given a word of
    // its own.
    const std::string label = std::string(c.kovaState ? c.kovaState : "unset") + " | " +
                              (c.xdg ? c.xdg : "unset") + " | " + (c.home ? c.home : "unset");
    EXPECT_EQ(place.On, c.on) << label;
    EXPECT_EQ(place.Dir, c.dir) << label;
    EXPECT_EQ(place.Note, c.note) << label;
  }
}

TEST_F(StateDirTest, OffNeitherReadsNorWrites) {
  const std::string xdg = top_.string();
  const StatePlace on = FindStatePlace({nullptr, xdg.c_str(), nullptr}, false);
  ReadingState first;
  first.NoteOpened(IssueA, 1, 1);
  ASSERT_EQ(SaveReadingState(first, on), "");

  // The last of the three has a usable Dir with a saved file in it and is off all the same: the
  // flag decides, not an empty path.
  for (const StatePlace& off :
       {FindStatePlace({"off", xdg.c_str(), nullptr}, false),
        FindStatePlace({nullptr, xdg.c_str(), nullptr}, true), StatePlace{false, on.Dir, ""}}) {
    LoadedState loaded = LoadReadingState(off);
    EXPECT_EQ(loaded.Note, "");
    EXPECT_TRUE(loaded.State.Records().empty());
    loaded.State.NoteOpened(IssueB, 1, 1);
    // The save reports success though it writes nothing, so a user who turned the state off gets
    // no message at each save; an explicit forget does answer with a note.
    EXPECT_EQ(SaveReadingState(loaded.State, off), "");
    EXPECT_EQ(ForgetReadingState(off), StateOffNote);
  }
  const LoadedState after = LoadReadingState(on);
  // IssueA is still there, so none of the three calls to forget touched the file either.
  EXPECT_TRUE(after.State.Remembered(IssueA).has_value());
  EXPECT_FALSE(after.State.Remembered(IssueB).has_value());
}

}  // namespace
}  // namespace kova::library
