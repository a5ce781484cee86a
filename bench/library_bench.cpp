// The walk of a library of a thousand issues, half of them folders and half ZIPs of 41
// entries: its time, warm, and the peak of the process's resident memory.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/collection.h"
#include "tests/unit/archive_maker.h"

namespace fs = std::filesystem;
namespace kt = kova::testing;

namespace {

constexpr int Issues = 1000;
constexpr int Articles = 39;  // with the index and the title image, 41 files an issue

std::vector<kt::MadeEntry> IssueFiles(int n) {
  std::string index = "10,2\r\nTITLE.BIN\r\nIssue " + std::to_string(n) + "\r\nWelcome\r\n";
  std::vector<kt::MadeEntry> files;
  for (int a = 1; a <= Articles; ++a) {
    const std::string name = "ART" + std::to_string(a) + ".TXT";
    index += name + ";Article " + std::to_string(a) + " of issue " + std::to_string(n) + "\r\n";
    std::string text;
    for (int line = 0; line < 100; ++line)
      text += "Line " + std::to_string(line) + " of article " + std::to_string(a) + "\r\n";
    files.push_back(kt::File(name, text));
  }
  files.insert(files.begin(), kt::File("TITLE.BIN", std::string(4000, '\x1f')));
  files.insert(files.begin(), kt::File("KOVA.DAT", index));
  return files;
}

// The library, made once for the process and removed at its end.
const fs::path& Library() {
  static const fs::path root = [] {
    std::string pattern = (fs::temp_directory_path() / "kova-library-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    const fs::path lib = fs::path(pattern) / "lib";
    for (int n = 1; n <= Issues; ++n) {
      const std::vector<kt::MadeEntry> files = IssueFiles(n);
      const std::string name = "Issue " + std::to_string(n);
      if (n % 2 == 0) {
        std::ofstream(lib / (name + ".zip"), std::ios::binary)
            << kt::MakeArchive(kt::ArchiveFormat::Zip, files);
        continue;
      }
      fs::create_directories(lib / name);
      for (const kt::MadeEntry& f : files)
        std::ofstream(lib / name / f.name, std::ios::binary) << f.bytes;
    }
    static const std::string made = pattern;
    std::atexit([] { fs::remove_all(made); });
    return lib;
  }();
  return root;
}

// Starts the peak of resident memory again from what is resident now.
// The heap given back first, so that what making the library left behind is not counted.
void ResetPeak() {
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

long PeakKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
  return -1;
}

void BM_WalkLibrary(benchmark::State& state) {
  const std::string lib = Library().string();
  std::size_t issues = 0;
  const long before = (ResetPeak(), PeakKiB());
  for (auto _ : state) {
    const kova::library::Collection c = kova::library::WalkPaths({lib});
    issues = c.issues.size();
    benchmark::DoNotOptimize(c.issues.data());
  }
  state.counters["issues"] = static_cast<double>(issues);
  state.counters["peak_KiB"] = static_cast<double>(PeakKiB());
  state.counters["walk_peak_KiB"] = static_cast<double>(PeakKiB() - before);
}
BENCHMARK(BM_WalkLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
