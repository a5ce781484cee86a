// The line store reading an article's lines from its file: the same lines, charges and
// figure as the store that holds them in memory, a window that moves, and a file that
// changes under it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/heap.h"
#include "platform/issue_source.h"
#include "platform/text_file.h"
#include "tests/unit/memory_issue.h"
#include "tests/unit/viewer_fixture.h"
#include "viewer/article_loader.h"
#include "viewer/line_store.h"

namespace kova {
namespace {

// Every file opens as a socket a thread writes it into: a source that cannot be read
// twice, whose lines the store keeps in memory.
class StreamIssue final : public platform::IssueSource {
 public:
  explicit StreamIssue(std::string bytes) : bytes_(std::move(bytes)) {}
  ~StreamIssue() override {
    for (std::thread& writer : writers_) writer.join();
  }
  platform::LookUp Look(std::string_view name) const override {
    return {platform::Found::Exact, std::string(name)};
  }
  int Open(std::string_view) const override {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    // The loader may stop at line 10000 and close its end: the rest is not sent.
    writers_.emplace_back([this, fd = ends[1]] {
      for (std::size_t sent = 0; sent < bytes_.size();) {
        const ssize_t n = ::send(fd, bytes_.data() + sent, bytes_.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::close(fd);
    });
    return ends[0];
  }
  long long Size(std::string_view) const override { return static_cast<long long>(bytes_.size()); }

 private:
  std::string bytes_;
  mutable std::vector<std::thread> writers_;
};

// An article of `lines` lines that runs through what the line rules decide: lengths from
// empty to past 255, a line every 2500 longer than the window, CR LF, lone CR and a lone
// LF inside a line, every byte value but CR and 0x1A, and an empty last line.
std::string MixedArticle(int lines) {
  std::string bytes;
  for (int n = 1; n <= lines; ++n) {
    std::size_t length = static_cast<std::size_t>((n * 37) % 97);
    if (n % 50 == 0) length = 300;
    if (n % 2500 == 0) length = 70000;
    for (std::size_t i = 0; i < length; ++i) {
      char c = static_cast<char>((n * 7 + static_cast<int>(i) * 13) % 256);
      if (c == '\r' || c == '\x1A') c = 'x';
      bytes += c;
    }
    if (n % 11 == 0) bytes += '\n';
    bytes += n % 3 == 0 ? "\r" : "\r\n";
  }
  return bytes + "\r\n";
}

// Where a load of `bytes` must find each line, by the text-file rules.
struct Place {
  std::uint64_t start;
  std::size_t length;
};
std::vector<Place> PlacesOf(const std::string& bytes) {
  std::vector<Place> places;
  platform::TextFile file;
  file.OpenBytes(bytes);
  do {
    const std::size_t length = file.ReadLine().size();
    places.push_back({file.LineStart(), length});
  } while (!file.AtEnd() && places.size() < viewer::MaxLines);
  return places;
}

// What a source gave the viewer: its lines, and what the load left on the screen and heap.
struct Loaded {
  std::vector<std::string> lines;
  bool fromFile = false;
  std::size_t chunks = 0;
  std::size_t heapFree = 0;
  std::string figureRow;
  std::string cutNotice;
};

class FileLineStore : public testing::ArticleTest {
 protected:
  Loaded Load(const platform::IssueSource& source) {
    viewer::ViewerState state;
    Fresh(state);
    state.Files = &source;
    viewer::LoadArticle(state);
    Loaded loaded;
    loaded.fromFile = state.Article.ReadsFromFile();
    loaded.chunks = state.Article.ChunksHeld();
    loaded.heapFree = platform::HeapFreeTotal();
    loaded.figureRow = RowText(25);
    loaded.cutNotice = state.CutNotice;
    for (std::uint16_t n = 1; n <= state.LineCount; ++n)
      loaded.lines.emplace_back(state.Article.LineText(n));
    return loaded;
  }
  static std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
      ++count;
    return count;
  }
};

// The same bytes from a file of the directory, from a memory file (as an archive's entry
// is unpacked) and from a stream: the first two are read from the file, the stream is
// held; every line, the heap's use, the figure and the notice are the same.
TEST_F(FileLineStore, FileAndMemoryGiveTheSameLines) {
  // clang-format off
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"lines past 255", std::string(300, 'a') + "\r\n" + std::string(255, 'b') + "\r\nc"},
      {"CR LF, lone CR, lone LF", "one\r\ntwo\rthree\nstill three\r\n\n\r\rlast"},
      {"0x1A ends the text", "1\r\n2\x1A" "3\r\n4\r\n"},
      {"empty last line", "A\r\n\r\n"},
      {"a line longer than the window", "x\r\n" + std::string(70000, 'y') + "\r\nz\r\n"},
      {"10000 lines and more", MixedArticle(10050)},
      {"10000 lines, the last empty", MixedArticle(9999)},
  };
  // clang-format on
  for (const auto& c : cases) {
    WriteFile("ART.TXT", c.bytes);
    testing::MemoryIssue memory;
    memory.Put("ART.TXT", c.bytes);
    const StreamIssue stream(c.bytes);
    const std::size_t before = platform::HeapFreeTotal();
    const Loaded held = Load(stream);
    EXPECT_FALSE(held.fromFile) << c.name;
    EXPECT_EQ(before - held.heapFree, held.lines.size() * platform::LineBlockBytes) << c.name;
    for (const platform::IssueSource* source :
         {static_cast<const platform::IssueSource*>(&files),
          static_cast<const platform::IssueSource*>(&memory)}) {
      const Loaded read = Load(*source);
      const std::string what = std::string(c.name) + (source == &files ? ", file" : ", memfd");
      EXPECT_TRUE(read.fromFile) << what;
      EXPECT_EQ(read.chunks, 0u) << what << ": the text is held";
      EXPECT_EQ(read.heapFree, held.heapFree) << what;
      EXPECT_EQ(read.figureRow, held.figureRow) << what;
      EXPECT_EQ(read.cutNotice, held.cutNotice) << what;
      ASSERT_EQ(read.lines.size(), held.lines.size()) << what;
      for (std::size_t n = 0; n < held.lines.size(); ++n)
        ASSERT_EQ(read.lines[n], held.lines[n]) << what << ", line " << n + 1;
    }
    EXPECT_EQ(platform::HeapFreeTotal(), before) << c.name << ": the stores gave their lines back";
  }
}

// Which sources the store reads again: regular files below 4 GiB (sparse ones here).
TEST_F(FileLineStore, OnlyARegularFileBelow4GiBIsReadFromTheFile) {
  const auto sparse = [this](off_t size) {
    const int fd = ::open((dir / "SPARSE").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0 && ::ftruncate(fd, size) != 0) ADD_FAILURE() << "no sparse file of " << size;
    return fd;
  };
  const auto socket = [] {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    ::close(ends[1]);
    return ends[0];
  };
  const struct {
    const char* name;
    std::function<int()> open;
    bool fromFile;
  } cases[] = {
      {"an empty file", [&] { return sparse(0); }, true},
      {"4 GiB less 2", [&] { return sparse(0xFFFFFFFEll); }, true},
      {"4 GiB less 1", [&] { return sparse(0xFFFFFFFFll); }, false},
      {"5 GiB", [&] { return sparse(0x140000000ll); }, false},
      {"a memory file", [] { return ::memfd_create("kova-test", MFD_CLOEXEC); }, true},
      {"a socket", socket, false},
      {"a character device", [] { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }, false},
      {"a directory", [] { return ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }, false},
  };
  for (const auto& c : cases) {
    const int fd = c.open();
    ASSERT_GE(fd, 0) << c.name;
    viewer::LineStore store;
    EXPECT_EQ(store.ReadFromFile(fd), c.fromFile) << c.name;
    EXPECT_EQ(store.ReadsFromFile(), c.fromFile) << c.name;
    ::close(fd);
  }
  std::filesystem::remove(dir / "SPARSE");

  // A store that already holds a line keeps the rest in memory too.
  WriteFile("ART.TXT", "x\r\n");
  const int fd = files.Open("ART.TXT");
  viewer::LineStore store;
  store.StoreLine(1, "held");
  EXPECT_FALSE(store.ReadFromFile(fd));
  EXPECT_EQ(store.LineText(1), "held");
  ::close(fd);
}

// The store's descriptor is its own: the loader's is closed after the load, the store's
// once its lines are given back or it goes, however the viewer ended.
TEST_F(FileLineStore, TheStoreClosesItsOwnDescriptor) {
  WriteNumberedArticle(30);
  const std::size_t before = OpenDescriptors();
  const struct {
    const char* name;
    std::uint16_t released;  // then the store goes
  } cases[] = {{"all given back", 30}, {"some given back", 10}, {"none given back", 0}};
  for (const auto& c : cases) {
    {
      viewer::ViewerState state;
      Fresh(state);
      viewer::LoadArticle(state);
      EXPECT_EQ(OpenDescriptors(), before + 1) << c.name;
      state.Article.ReleaseLines(c.released);
      EXPECT_EQ(OpenDescriptors(), c.released == 30 ? before : before + 1) << c.name;
    }
    EXPECT_EQ(OpenDescriptors(), before) << c.name;
  }
  // A load the full heap ended before its first line.
  platform::ResetHeap(100);
  {
    viewer::ViewerState state;
    Fresh(state);
    EXPECT_EQ(ExitCodeOf([&] { viewer::LoadArticle(state); }), 203);
  }
  EXPECT_EQ(OpenDescriptors(), before) << "after a full heap";
}

// Lines read in any order are the lines of the file, and a walk in one direction reads
// the window again only after most of it was walked through: no read per line.
TEST_F(FileLineStore, TheWindowMovesWithTheLinesAskedFor) {
  const std::string bytes = MixedArticle(10000);
  WriteFile("ART.TXT", bytes);
  const std::vector<Place> places = PlacesOf(bytes);
  ASSERT_EQ(places.size(), viewer::MaxLines);
  const auto lineOf = [&](std::uint16_t n) {
    return bytes.substr(places[n - 1u].start, places[n - 1u].length);
  };
  std::vector<std::uint16_t> forward, backward, far, page;
  for (std::uint16_t n = 1; n <= viewer::MaxLines; ++n) forward.push_back(n);
  backward.assign(forward.rbegin(), forward.rend());
  for (std::uint16_t n = 1; n <= 40; ++n) {
    far.push_back(n);
    far.push_back(static_cast<std::uint16_t>(viewer::MaxLines + 1 - n));
    far.push_back(static_cast<std::uint16_t>(n * 241 % viewer::MaxLines + 1));
  }
  // The viewer's page from line 5101, moved down a line 200 times and back up, each time
  // painted from its top row to its bottom.
  for (int step = 0; step <= 400; ++step) {
    const int top = 5100 + (step <= 200 ? step : 400 - step);
    for (int row = 1; row <= 24; ++row) page.push_back(static_cast<std::uint16_t>(top + row));
  }
  // A walk reads a fresh window no more often than every three quarters of one: a window
  // is put ahead of the line that left the last one.
  const std::size_t walk = bytes.size() / (viewer::WindowBytes * 3 / 4) + 1;
  const struct {
    const char* name;
    const std::vector<std::uint16_t>& order;
    std::size_t leastReads, mostReads;
  } cases[] = {
      {"forward", forward, 2, walk},
      {"backward", backward, 2, walk},
      {"far apart", far, 2, far.size()},
      {"a page moving line by line", page, 1, 2},
  };
  for (const auto& c : cases) {
    viewer::ViewerState state;
    Fresh(state);
    viewer::LoadArticle(state);
    ASSERT_TRUE(state.Article.ReadsFromFile());
    for (const std::uint16_t n : c.order)
      ASSERT_EQ(state.Article.LineText(n), lineOf(n)) << c.name << ", line " << n;
    EXPECT_LE(state.Article.WindowReads(), c.mostReads) << c.name;
    EXPECT_GE(state.Article.WindowReads(), c.leastReads) << c.name;
  }
}

// A file that changes after the load is never read past its end: each line shows what
// the file now holds at its place, as far as the file now goes; a renamed or deleted file
// is still read.
TEST_F(FileLineStore, AFileChangedAfterTheLoadShowsWhatItNowHolds) {
  const std::string bytes = MixedArticle(3000);
  const std::vector<Place> places = PlacesOf(bytes);
  std::string other = bytes;
  for (char& c : other) c = c == '\r' || c == '\n' ? c : static_cast<char>(c ^ 0x55);
  const std::filesystem::path file = dir / "ART.TXT";
  // clang-format off
  const struct {
    const char* name;
    std::function<void()> change;
    std::string now;  // what the file holds after the change
  } cases[] = {
      {"cut to half", [&] { std::filesystem::resize_file(file, bytes.size() / 2); },
       bytes.substr(0, bytes.size() / 2)},
      {"cut to nothing", [&] { std::filesystem::resize_file(file, 0); }, ""},
      {"written over", [&] { WriteFile("ART.TXT", other); }, other},
      {"written shorter", [&] { WriteFile("ART.TXT", other.substr(0, 5000)); },
       other.substr(0, 5000)},
      {"renamed", [&] { std::filesystem::rename(file, dir / "MOVED.TXT"); }, bytes},
      {"deleted", [&] { std::filesystem::remove(file); }, bytes},
  };
  // clang-format on
  for (const auto& c : cases) {
    WriteFile("ART.TXT", bytes);
    viewer::ViewerState state;
    Fresh(state);
    viewer::LoadArticle(state);
    ASSERT_EQ(state.LineCount, places.size());
    // WriteFile writes the file in place, as an editor saving over it would.
    c.change();
    for (std::uint16_t n = state.LineCount; n >= 1; --n) {
      const Place& place = places[n - 1u];
      const std::string shown =
          place.start >= c.now.size() ? "" : c.now.substr(place.start, place.length);
      ASSERT_EQ(state.Article.LineText(n), shown) << c.name << ", line " << n;
    }
    std::filesystem::remove(dir / "MOVED.TXT");
  }
}

// A file that grew after the store took it, past the window it was given: every line,
// wherever it lies, is still read whole into the window.
TEST_F(FileLineStore, AFileThatGrewStillGivesWholeLines) {
  std::string bytes(100000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i * 7 % 26);
  WriteFile("ART.TXT", bytes.substr(0, 300));
  const int fd = files.Open("ART.TXT");
  ASSERT_GE(fd, 0);
  viewer::LineStore store;
  ASSERT_TRUE(store.ReadFromFile(fd));
  ::close(fd);
  WriteFile("ART.TXT", bytes);
  const Place places[] = {{0, 255}, {50000, 200}, {99745, 255}, {250, 255}, {49000, 255}, {7, 0}};
  std::uint16_t n = 0;
  for (const Place& place : places) {
    store.OpenLine(++n);
    store.CloseLine(place.length, place.start);
  }
  // Far apart, then each from the one before it, forwards and back.
  for (const int line : {2, 3, 1, 4, 5, 2, 3, 6, 1}) {
    const Place& place = places[line - 1];
    EXPECT_EQ(store.LineText(static_cast<std::uint16_t>(line)),
              bytes.substr(place.start, place.length))
        << "line " << line;
  }
  store.ReleaseLines(n);
}

}  // namespace
}  // namespace kova
