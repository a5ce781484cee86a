// The viewer's hot paths on the headless presenter: loading the largest article, painting
// a page, and the colour-code text operations every row goes through.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "colourcodes/colour_codes.h"
#include "platform/headless_presenter.h"
#include "platform/issue_source.h"
#include "platform/platform.h"
#include "platform/process_end.h"
#include "platform/video.h"
#include "session/session.h"
#include "viewer/article_loader.h"
#include "viewer/line_store.h"
#include "viewer/page_display.h"
#include "viewer/scroll_rules.h"
#include "viewer/viewer_state.h"

// Every allocation of the process is counted, so that a bench can report how many its loop
// makes; a global, as operator new is one.
namespace {
std::atomic<long> allocations{0};
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Not inlined: the compiler would take a malloc seen through new and freed through delete
// for a mismatch.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace kova;

constexpr const char* ArticleName = "LONG.TXT";
const std::string Words = "the club met on tuesday to swap disks and talk modems ";

// Line n of the long article: lengths from empty to past the 255 a line keeps, every
// seventh line coloured.
std::string ArticleLine(int n) {
  std::string line;
  const std::size_t length = static_cast<std::size_t>((n * 37) % 97);
  if (n % 7 == 0) line = "@X1F" + std::to_string(n) + "@X07 ";
  while (line.size() < length) line += Words.substr(static_cast<std::size_t>(n % 11), 20);
  if (n % 50 == 0) line.append(300, '=');
  return line;
}

// A page row crowded with codes: a colour change every word.
std::string CodedRow(int row) {
  static const char* codes[] = {"@X1F", "@X4E", "@X07", "@X2A", "@X6F", "@X30"};
  std::string line;
  for (int i = 0; line.size() < 150; ++i) line += std::string(codes[(row + i) % 6]) + "word ";
  return line;
}

std::string PlainLine(std::size_t length) {
  std::string line;
  while (line.size() < length) line += Words;
  line.resize(length);
  return line;
}

std::string CodedLine(std::size_t length) {
  std::string line;
  for (int i = 0; line.size() < length; ++i) line += (i % 2 ? "@X4Eab" : "@X1Fcd");
  line.resize(length);
  return line;
}

// The platform on the headless presenter, and an issue directory holding the long
// article, made the current directory. Set up once for the whole run.
struct Environment {
  platform::HeadlessPresenter device;
  std::filesystem::path dir;

  Environment() {
    platform::StartPlatform(device);
    // A bench that ends the process (a full heap, a missing file) must not pass for a
    // fast one.
    platform::SetProcessEndHook([](int code) {
      std::fprintf(stderr, "viewer_bench: the process ended with exit code %d\n", code);
      std::_Exit(code == 0 ? 1 : code);
    });
    std::string pattern = (std::filesystem::temp_directory_path() / "kova-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::_Exit(1);
    dir = pattern;
    std::ofstream out(dir / ArticleName, std::ios::binary);
    for (int n = 1; n <= viewer::MaxLines; ++n) out << ArticleLine(n) << "\r\n";
    out.close();
    std::filesystem::current_path(dir);
  }
  ~Environment() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

Environment& Env() {
  static Environment env;
  return env;
}

// The bench's article loaded into `state` as the viewer loads it.
void LoadBenchArticle(viewer::ViewerState& state, session::Session& run,
                      const platform::DirectorySource& issue) {
  state.Run = &run;
  state.Files = &issue;
  state.FileName = ArticleName;
  viewer::LoadArticle(state);
}

void BM_LoadArticle(benchmark::State& st) {
  Env();
  std::uintmax_t bytes = std::filesystem::file_size(ArticleName);
  std::size_t storeBytes = 0;
  session::Session run;
  run.ChosenArticle = 1;
  for (auto _ : st) {
    const platform::DirectorySource issue;
    viewer::ViewerState state;
    LoadBenchArticle(state, run, issue);
    benchmark::DoNotOptimize(state.Article.LineText(state.LineCount).data());
    st.PauseTiming();
    if (state.LineCount != viewer::MaxLines) st.SkipWithError("the article did not load in full");
    storeBytes = state.Article.BytesHeld();
    state.Article.ReleaseLines(state.LineCount);
    st.ResumeTiming();
  }
  st.SetItemsProcessed(st.iterations() * viewer::MaxLines);
  st.SetBytesProcessed(st.iterations() * static_cast<std::int64_t>(bytes));
  // The memory the store takes for the whole article: its tables and window.
  st.counters["store_KiB"] = static_cast<double>(storeBytes) / 1024;
  st.SetLabel("10000 lines, the figure repainted after each");
}
BENCHMARK(BM_LoadArticle)->Unit(benchmark::kMillisecond);

// Every line of the loaded article in order, as a search or a print reads them: through
// the store's window, which the walk fills again as it goes.
void BM_ReadEveryLine(benchmark::State& st) {
  Env();
  session::Session run;
  const platform::DirectorySource issue;
  viewer::ViewerState state;
  LoadBenchArticle(state, run, issue);
  if (!state.Article.ReadsFromFile()) st.SkipWithError("the article is not read from its file");
  std::size_t bytes = 0;
  for (auto _ : st) {
    for (std::uint16_t n = 1; n <= state.LineCount; ++n) bytes += state.Article.LineText(n).size();
    benchmark::DoNotOptimize(bytes);
  }
  st.SetItemsProcessed(st.iterations() * state.LineCount);
  // The window's fills a walk takes.
  st.counters["reads"] =
      static_cast<double>(state.Article.WindowReads()) / static_cast<double>(st.iterations());
  state.Article.ReleaseLines(state.LineCount);
  st.SetLabel("10000 lines read from the file");
}
BENCHMARK(BM_ReadEveryLine)->Unit(benchmark::kMillisecond);

// The whole loading line, as the load paints it after its first line.
void BM_PaintLoadingLine(benchmark::State& st) {
  Env();
  session::MessageLine message;
  message.Set(viewer::LoadingText);
  for (auto _ : st) {
    message.Paint();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PaintLoadingLine);

// The figure alone, as the load repaints it after every further line.
void BM_PaintLoadingFigure(benchmark::State& st) {
  Env();
  session::MessageLine message;
  message.Set(viewer::LoadingText);
  message.Row = static_cast<std::uint8_t>(platform::ScreenRows());
  message.Paint();
  for (auto _ : st) {
    message.PaintFigure();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PaintLoadingFigure);

// arg 0: every row full of codes; 1: plain rows, one screen write each.
void BM_PaintPage(benchmark::State& st) {
  Env();
  const bool coded = st.range(0) == 0;
  constexpr std::uint16_t Lines = 30;
  session::Session run;
  viewer::ViewerState state;
  state.Run = &run;
  for (std::uint16_t n = 1; n <= Lines; ++n)
    state.Article.StoreLine(n, coded ? CodedRow(n) : PlainLine(70));
  state.LineCount = Lines;
  state.TopLine = 0;
  for (auto _ : st) {
    viewer::PaintPage(state);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * 24);
  st.SetLabel(coded ? "24 rows of @X codes" : "24 plain rows");
}
BENCHMARK(BM_PaintPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The page moved a line down and up again in turn, rows full of codes: each paint shifts
// the rows that stay and paints the one that came in.
void BM_PaintLineStep(benchmark::State& st) {
  Env();
  constexpr std::uint16_t Lines = 30;
  session::Session run;
  viewer::ViewerState state;
  state.Run = &run;
  for (std::uint16_t n = 1; n <= Lines; ++n) state.Article.StoreLine(n, CodedRow(n));
  state.LineCount = Lines;
  state.TopLine = 0;
  viewer::PaintPage(state);
  for (auto _ : st) {
    state.TopLine = 1 - state.TopLine;
    viewer::PaintPage(state);
    benchmark::ClobberMemory();
  }
  st.SetLabel("a line down or up, rows of @X codes");
}
BENCHMARK(BM_PaintLineStep)->Unit(benchmark::kMicrosecond);

// One line down in the long article, as the viewer's loop does it: the page and the
// message line repainted, the frame handed to the device. From the top to the end, then
// from the top again.
void BM_LineDown(benchmark::State& st) {
  Env();
  const platform::DirectorySource issue;
  session::Session run;
  run.ChosenArticle = 1;
  viewer::ViewerState state;
  LoadBenchArticle(state, run, issue);
  state.CommandBar = viewer::CommandBarText;
  const viewer::PageRules rules = viewer::CurrentPageRules();
  viewer::PaintPage(state);
  viewer::ShowPosition(state);
  const long before = allocations.load();
  for (auto _ : st) {
    state.TopLine = state.TopLine == rules.LastTop(state.LineCount)
                        ? 0
                        : rules.LineDown(state.TopLine, state.LineCount);
    viewer::PaintPage(state);
    viewer::ShowPosition(state);
    platform::FlushBeforeWait();
    benchmark::ClobberMemory();
  }
  st.counters["allocations_per_line_down"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(st.iterations());
  state.Article.ReleaseLines(state.LineCount);
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_LineDown)->Unit(benchmark::kMicrosecond);

// arg 0: a 255-character line with codes; 1: without.
void BM_StripCodes(benchmark::State& st) {
  const bool coded = st.range(0) == 0;
  const std::string line = coded ? CodedLine(255) : PlainLine(255);
  for (auto _ : st) benchmark::DoNotOptimize(colourcodes::StripCodes(line));
  st.SetBytesProcessed(st.iterations() * static_cast<std::int64_t>(line.size()));
  st.SetLabel(coded ? "255 chars with codes" : "255 chars, no codes");
}
BENCHMARK(BM_StripCodes)->Arg(0)->Arg(1);

// arg 0: a 255-character line with codes; 1: without. Only 80 columns are written.
void BM_WriteCoded(benchmark::State& st) {
  Env();
  const bool coded = st.range(0) == 0;
  const std::string line = coded ? CodedLine(255) : PlainLine(255);
  for (auto _ : st) {
    benchmark::DoNotOptimize(colourcodes::WriteCoded(line, 1, 5, viewer::DefaultAttr));
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(st.iterations() * static_cast<std::int64_t>(line.size()));
  st.SetLabel(coded ? "255 chars with codes" : "255 chars, no codes");
}
BENCHMARK(BM_WriteCoded)->Arg(0)->Arg(1);

}  // namespace
