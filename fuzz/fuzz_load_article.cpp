// Arbitrary bytes as the chosen article's file in a private issue directory, loaded into
// the line store, painted at the page's edges and given back to the heap. An input of odd
// length comes through a pipe instead, whose lines the store holds in memory; the others
// are read again from the file, which is also cut short under a second load.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz/fuzz_support.h"
#include "platform/heap.h"
#include "platform/issue_source.h"
#include "platform/process_end.h"
#include "platform/video.h"
#include "session/session.h"
#include "viewer/article_loader.h"
#include "viewer/line_store.h"
#include "viewer/page_display.h"
#include "viewer/viewer_state.h"

using kova::fuzz::Require;
namespace pf = kova::platform;
namespace vw = kova::viewer;

namespace {

// The console's video memory, as the code under test left it.
KOVA_FUZZ_CHECKER const std::uint8_t* Video() { return pf::CurrentConsole().Memory().data(); }

constexpr const char* ArticleName = "ARTICLE.TXT";
constexpr char CR = 0x0D, LF = 0x0A, EndOfText = 0x1A;

// An input that starts with this byte is a pattern: the rest, with a CR after it, is
// repeated until the file has more lines than the store can take, or as often as fits in
// FileBound. Short lines reach the 10000-line limit and the reader's buffer refills; long
// ones fill the store's chunks, which no input short enough to fuzz well comes near.
constexpr std::uint8_t RepeatMarker = 0xA5;
// Three chunks' worth: lines of up to 18 characters still pass the limit. The reader's
// every byte and line are traced while the fuzzer runs, so a file costs what its size says.
constexpr std::size_t FileBound = 3 * vw::ChunkBytes;

// Copies of the pattern into `bytes`; the copying is no branch of the loader's.
KOVA_FUZZ_CHECKER void RepeatPattern(std::string_view input, std::string& bytes) {
  bytes.assign(input.substr(1));
  bytes.push_back(CR);
  // Every CR of the pattern ends exactly one line, so this many copies pass the limit.
  const auto ends = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), CR));
  const std::size_t copies =
      std::max<std::size_t>(1, std::min((vw::MaxLines + ends) / ends, FileBound / bytes.size()));
  const std::size_t size = bytes.size() * copies;
  bytes.reserve(size);
  while (bytes.size() < size) bytes.append(bytes, 0, std::min(bytes.size(), size - bytes.size()));
}

// The file an input stands for. One buffer serves every input: a pattern's file is some
// hundred kilobytes, and a fresh one each time cost its pages anew.
const std::string& ArticleBytes(std::string_view input) {
  static std::string bytes;
  if (input.empty() || pf::Byte(input.front()) != RepeatMarker) {
    bytes.assign(input);
  } else {
    RepeatPattern(input, bytes);
  }
  return bytes;
}

// The lines of a file, as views into its bytes. One set serves every input: a file at the
// limit has 10000, and a vector of them built each time took a seventh of the input's time.
struct Lines {
  std::size_t count = 0;
  std::string_view line[vw::MaxLines];
};

// The lines of `bytes` by the text-file rules, found a span at a time and kept apart from
// the reader under test: the text ends at its first 0x1A, a CR (with an LF right after
// it) ends a line, a line keeps its first 255 characters, and the end test follows each
// line.
KOVA_FUZZ_CHECKER const Lines& ReferenceLines(std::string_view bytes) {
  static Lines lines;
  const char* at = bytes.data();
  const void* endOfText = std::memchr(at, EndOfText, bytes.size());
  const char* const end =
      endOfText != nullptr ? static_cast<const char*>(endOfText) : at + bytes.size();
  lines.count = 0;
  do {
    const void* cr = std::memchr(at, CR, static_cast<std::size_t>(end - at));
    const char* const lineEnd = cr != nullptr ? static_cast<const char*>(cr) : end;
    lines.line[lines.count++] =
        std::string_view(at, std::min(static_cast<std::size_t>(lineEnd - at), pf::MaxTextLength));
    at = lineEnd == end ? end : lineEnd + 1;
    if (lineEnd < end && at < end && *at == LF) ++at;
  } while (at < end && lines.count < vw::MaxLines);
  return lines;
}

// A plain compare: the fuzzer's hook on memcmp would keep the checker's compares as hints.
KOVA_FUZZ_CHECKER bool Same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

KOVA_FUZZ_CHECKER std::string WithoutCodes(std::string_view line) {
  std::string text(line);
  for (std::size_t at; (at = text.find("@X")) != std::string::npos;)
    text.erase(at, std::min<std::size_t>(4, text.size() - at));
  return text;
}

// Two screens that differ in every cell, made once: an input fills the screen with each
// a few times over.
struct Screens {
  std::uint8_t image[2][pf::ScreenImageBytes];
  Screens() {
    for (std::size_t cell = 0; cell < pf::ScreenImageBytes / 2; ++cell) {
      for (std::uint8_t seed = 1; seed <= 2; ++seed) {
        image[seed - 1][cell * 2] = static_cast<std::uint8_t>(cell * 37 + seed);
        image[seed - 1][cell * 2 + 1] = static_cast<std::uint8_t>(cell * 13 + seed * 3);
      }
    }
  }
};

void FillScreen(std::uint8_t seed) {
  static const Screens screens;
  pf::CopyRowsToScreen(screens.image[seed - 1], pf::TextRows);
}

KOVA_FUZZ_CHECKER bool RowIs(int row, std::string_view chars, std::uint8_t attr) {
  const std::uint8_t* cell = Video() + pf::CellOffset(row, 1);
  for (std::size_t c = 0; c < pf::ScreenColumns; ++c, cell += 2) {
    const std::uint8_t want = c < chars.size() ? pf::Byte(chars[c]) : ' ';
    if (cell[0] != want || cell[1] != attr) return false;
  }
  return true;
}

// Paints twice over two different screens: a cell of rows 1 to 24 the paint leaves alone
// shows as a difference, and row 25 must keep what was there.
KOVA_FUZZ_CHECKER void CheckPage(vw::ViewerState& state, const Lines& lines) {
  FillScreen(1);
  vw::PaintPage(state);
  std::uint8_t first[pf::ScreenImageBytes];
  std::memcpy(first, Video(), sizeof first);
  FillScreen(2);
  std::uint8_t before[pf::ScreenImageBytes];
  std::memcpy(before, Video(), sizeof before);
  vw::PaintPage(state);

  const std::size_t textBytes = (pf::TextRows - 1) * pf::ScreenColumns * 2;
  Require(std::memcmp(first, Video(), textBytes) == 0,
          "a cell of the text rows was left unpainted");
  Require(
      std::memcmp(before + textBytes, Video() + textBytes, pf::ScreenImageBytes - textBytes) == 0,
      "PaintPage wrote on the message row");

  for (int row = 1; row < pf::TextRows; ++row) {
    const std::int64_t n = std::int64_t{state.TopLine} + row;
    if (n < 1 || n > state.LineCount) {
      Require(RowIs(row, "", vw::DefaultAttr),
              "a row outside the article is not 80 blanks in 0x07");
      continue;
    }
    const std::string_view line = lines.line[static_cast<std::size_t>(n - 1)];
    if (n == state.HitLine) {
      Require(RowIs(row, WithoutCodes(line), vw::HitAttr),
              "the hit row is not its plain line in 0x20");
    } else if (line.find("@X") == std::string_view::npos) {
      Require(RowIs(row, line, vw::DefaultAttr),
              "a line without codes is not shown as itself in 0x07");
    }
  }
}

// The article's bytes waiting in a pipe, made before the load when `wanted`: a source
// that cannot be read twice. Ready() is false when there is none or it cannot take them.
class PipeSource final : public pf::IssueSource {
 public:
  PipeSource(std::string_view bytes, bool wanted) : size_(static_cast<long long>(bytes.size())) {
    int ends[2];
    if (!wanted || ::pipe2(ends, O_CLOEXEC) != 0) return;
    const auto room = static_cast<int>(std::max<std::size_t>(bytes.size(), 4096));
    if (::fcntl(ends[1], F_SETPIPE_SZ, room) >= room &&
        ::write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
      fd_ = ends[0];
    } else {
      ::close(ends[0]);
    }
    ::close(ends[1]);
  }
  ~PipeSource() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Ready() const { return fd_ >= 0; }
  pf::LookUp Look(std::string_view name) const override {
    return {pf::Found::Exact, std::string(name)};
  }
  // The pipe, once: the loader closes it.
  int Open(std::string_view) const override { return std::exchange(fd_, -1); }
  long long Size(std::string_view) const override { return size_; }

 private:
  mutable int fd_ = -1;
  long long size_;
};

// Two bytes of the input from `at`, or 0 where it is shorter.
KOVA_FUZZ_CHECKER std::uint16_t InputWord(std::string_view input, std::size_t at) {
  if (at > input.size() || input.size() - at < 2) return 0;
  return static_cast<std::uint16_t>(pf::Byte(input[at]) << 8 | pf::Byte(input[at + 1]));
}

// The lines read again from a file cut to `cut` bytes after the load: each is what the
// file still holds of it, nothing past its end. Read from the last line back, so the
// window moves backwards.
KOVA_FUZZ_CHECKER void CheckCutFile(const std::string& bytes, std::size_t cut) {
  const Lines& lines = ReferenceLines(bytes);
  kova::session::Session run;
  run.Message.Row = pf::TextRows;
  run.ChosenArticle = 1;
  const pf::DirectorySource issue;
  vw::ViewerState state;
  state.Run = &run;
  state.Files = &issue;
  state.FileName = ArticleName;
  vw::LoadArticle(state);
  Require(state.Article.ReadsFromFile(), "a regular file's lines are not read from it");
  Require(::truncate(ArticleName, static_cast<off_t>(cut)) == 0, "the file cannot be cut");
  for (std::uint16_t n = state.LineCount; n >= 1; --n) {
    const std::string_view line = lines.line[n - 1];
    const auto start = static_cast<std::size_t>(line.data() - bytes.data());
    const std::string_view kept = start >= cut ? std::string_view() : line.substr(0, cut - start);
    Require(Same(state.Article.LineText(n), kept),
            "a line of the cut file is not what the file still holds of it");
  }
  state.Article.ReleaseLines(state.LineCount);
}

KOVA_FUZZ_CHECKER void CheckLoad(std::string_view input, const std::string& bytes) {
  const Lines& lines = ReferenceLines(bytes);
  const std::size_t freeBefore = pf::HeapFreeTotal();
  const int spareFd = ::dup(0);  // the lowest free descriptor: the load must leave it free
  ::close(spareFd);

  kova::session::Session run;
  run.Message.Row = pf::TextRows;
  run.ChosenArticle = 1;
  const pf::DirectorySource issue;
  const PipeSource pipe(bytes, input.size() % 2 == 1);
  const bool held = pipe.Ready();
  vw::ViewerState state;
  state.Run = &run;
  state.Files = held ? static_cast<const pf::IssueSource*>(&pipe) : &issue;
  state.FileName = ArticleName;
  vw::LoadArticle(state);

  Require(state.Article.ReadsFromFile() == !held,
          held ? "a pipe's lines are read from it" : "a regular file's lines are not read from it");
  Require(state.LineCount >= 1 && state.LineCount <= vw::MaxLines, "LineCount outside 1..10000");
  Require(state.LineCount == lines.count, "LineCount is not the number of lines of the file");
  for (std::uint16_t n = 1; n <= state.LineCount; ++n)
    Require(Same(state.Article.LineText(n), lines.line[n - 1]),
            "a stored line differs from the file's line");
  // Backwards, the window moving the other way.
  for (std::uint16_t n = state.LineCount; n >= 1; --n)
    Require(Same(state.Article.LineText(n), lines.line[n - 1]),
            "a stored line read backwards differs from the file's line");
  Require(pf::HeapFreeTotal() == freeBefore - std::size_t{state.LineCount} * pf::LineBlockBytes,
          "the load did not take one 256-byte block per line");
  Require(state.Article.LinesHeld() == state.LineCount, "the store holds another number of lines");
  Require(run.Message.Text == vw::LoadingText, "the loading text is not left on the message line");
  std::uint8_t loaded[pf::ScreenImageBytes];
  std::memcpy(loaded, Video(), sizeof loaded);
  run.Message.Paint();
  Require(std::memcmp(loaded, Video(), sizeof loaded) == 0,
          "the figure repainted alone left another screen than a whole message line");

  const std::int32_t count = state.LineCount;
  // From the input's last two bytes, a top line anywhere from a page before the article
  // to a page after it; from its second and third, a hit line within the article.
  const std::uint16_t lastWord = InputWord(input, input.size() < 2 ? 0 : input.size() - 2);
  const std::int32_t inputTop = static_cast<std::int32_t>(lastWord % (count + 48)) - 24;
  const std::uint16_t inputHit = static_cast<std::uint16_t>(1 + InputWord(input, 1) % count);
  state.CommandBar = vw::CommandBarText;
  // The top, a line after it, a line before the end and the end, where row 24 shows the
  // last line.
  const std::int32_t tops[] = {0, 1, count - 25, count - 24, inputTop};
  for (std::size_t i = 0; i < std::size(tops); ++i) {
    const std::int32_t top = tops[i];
    // Small articles repeat top lines, and a hit off the page paints as no hit: each
    // page is painted once.
    if (std::find(tops, tops + i, top) != tops + i) continue;
    const bool hitShown = inputHit > top && inputHit <= top + 24;
    for (const std::uint16_t hit : {std::uint16_t{0}, inputHit}) {
      if (hit != 0 && !hitShown) continue;
      state.TopLine = top;
      state.HitLine = hit;
      CheckPage(state, lines);
      vw::ShowPosition(state);
    }
  }

  state.Article.ReleaseLines(state.LineCount);
  Require(pf::HeapFreeTotal() == freeBefore, "ReleaseLines did not give the heap back exactly");
  Require(state.Article.LinesHeld() == 0 && state.Article.ChunksHeld() == 0,
          "ReleaseLines kept lines or chunks");
  // The store reads from a descriptor of its own until its lines are given back.
  const int nextFd = ::dup(0);
  ::close(nextFd);
  Require(nextFd == spareFd, "the article file was left open");

  if (!held) {
    // Where the file is cut, from the input's fourth and fifth bytes.
    CheckCutFile(bytes, bytes.size() * InputWord(input, 3) / 0xFFFF);
    Require(pf::HeapFreeTotal() == freeBefore, "the cut file's load was not given back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // A pattern's file takes several times as long as a short input, and mutating it would
  // take most of the run: each input is given time the less the longer it runs. A flag on
  // the command line still decides.
  kova::fuzz::DefaultFlags(argc, argv, {"-entropic_scale_per_exec_time=1"});
  kova::fuzz::StartHeadlessPlatform();
  kova::fuzz::MakeIssueDir("article");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = kova::fuzz::AsText(data, size);
  const std::string& bytes = ArticleBytes(input);
  pf::ResetHeap();
  kova::fuzz::InIssueDir here;
  kova::fuzz::WriteFile(ArticleName, bytes);
  try {
    CheckLoad(input, bytes);
  } catch (const kova::fuzz::ProcessEnded& end) {
    std::fprintf(stderr, "exit code %d\n", end.code);
    Require(false, "loading or painting an existing article ended the process");
  }
  return 0;
}
