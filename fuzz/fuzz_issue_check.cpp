// An issue made of arbitrary bytes checked with --check: the checker never ends the process,
// writes UTF-8 lines "FILE:LINE: message" without a control character, each naming a file
// of the issue and a line it has, and says exactly what the reader then does: which
// articles end KOVA when chosen, which have lines cut, whether the title image ends it, and
// how many characters of the welcome text show black on blue.
//
// The input is the index, then the articles A.TXT, B.TXT and C.TXT, each after the bytes
// 0x1A 0x00 (past a 0x1A nothing of a text file is read); a file the input does not reach
// is not there. The index may also name the files and links the target makes.
#include <dirent.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/issue_bytes.h"
#include "authoring/issue_check.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/output_checks.h"
#include "index/index_file.h"
#include "platform/heap.h"
#include "platform/issue_source.h"
#include "platform/process_end.h"
#include "platform/text_file.h"
#include "platform/video.h"
#include "session/message_line.h"
#include "session/session.h"
#include "viewer/article_loader.h"
#include "viewer/viewer_state.h"

using kova::fuzz::Contents;
using kova::fuzz::MemoryFile;
using kova::fuzz::Require;
namespace idx = kova::index;
namespace pf = kova::platform;
namespace ss = kova::session;
namespace vw = kova::viewer;

namespace {

constexpr std::string_view Separator("\x1a\x00", 2);
constexpr const char* ArticleNames[] = {"A.TXT", "B.TXT", "C.TXT"};
constexpr std::string_view EndsKova = "choosing it ends KOVA with \"I cannot find the file\"";
constexpr std::string_view NoArticleLine = "the menu shows one empty item";
constexpr std::string_view ImageEndsKova = "KOVA ends with run-time error 100";
int outFd = -1;
int errFd = -1;
const pf::DirectorySource issue;

std::string ImageBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  return bytes;
}

void Link(const char* target, const char* name) {
  Require(::symlink(target, name) == 0, "cannot make a link in the issue directory");
}

// issue/ holds what the index may name besides the input's files; outside/ what a link
// leads out to.
void MakeIssue() {
  kova::fuzz::MakeIssueDir("check");
  kova::fuzz::InIssueDir here;
  Require(::mkdir("outside", 0755) == 0 && ::mkdir("issue", 0755) == 0, "mkdir");
  kova::fuzz::WriteFile("outside/SECRET.TXT", "secret\r\n");
  Require(::chdir("issue") == 0, "enter issue/");
  kova::fuzz::WriteFile("TITLE.BIN", ImageBytes(4000));
  kova::fuzz::WriteFile("SHORT.BIN", ImageBytes(3999));
  kova::fuzz::WriteFile("LONG.BIN", ImageBytes(4001));
  kova::fuzz::WriteFile("Lower.txt", "a @X1Fline\r\n" + std::string(300, 'w') + "\r\n");
  Require(::mkdir("SUB", 0755) == 0, "mkdir");
  kova::fuzz::WriteFile("SUB/DEEP.TXT", "deep\r\n");
  Require(::mkfifo("PIPE.TXT", 0644) == 0, "mkfifo");
  Link("../outside/SECRET.TXT", "OUT.LNK");
  Link("A.TXT", "IN.LNK");
  Link("NOWHERE.TXT", "DANGLING.LNK");
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the input's files; those it does not reach are removed.
void WriteIssue(std::string_view input) {
  std::size_t at = 0;
  for (const char* name : {idx::IndexFileName, ArticleNames[0], ArticleNames[1], ArticleNames[2]}) {
    if (at > input.size()) {
      Require(::unlink(name) == 0 || errno == ENOENT, "unlink");
      continue;
    }
    const std::size_t end = std::min(input.find(Separator, at), input.size());
    kova::fuzz::WriteFile(name, input.substr(at, end - at));
    at = end + Separator.size();
  }
}

// An end of the process leaves open what the real exit would have closed.
void CloseIssueDescriptors() {
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return;
  const int own = ::dirfd(fds);
  while (dirent* entry = ::readdir(fds)) {
    const int fd = std::atoi(entry->d_name);
    char target[4096];
    const ssize_t n =
        ::readlink((std::string("/proc/self/fd/") + entry->d_name).c_str(), target, sizeof target);
    if (fd > 2 && fd != own && n > 0 &&
        std::string_view(target, static_cast<std::size_t>(n))
            .starts_with(kova::fuzz::IssueDirPath() + "/"))
      ::close(fd);
  }
  ::closedir(fds);
}

// The lines the reader finds in a file: an empty one has one.
KOVA_FUZZ_CHECKER long LineCount(const std::string& bytes) {
  pf::TextFile file;
  file.OpenBytes(bytes);
  long lines = 0;
  do {
    file.ReadLine();
    ++lines;
  } while (!file.AtEnd());
  return lines;
}

struct Finding {
  std::string file;
  long line;
  std::string message;
};

// Every line "FILE:LINE: message", FILE a file of the issue (the index even when it is not
// there) and LINE one of its lines, or 0.
KOVA_FUZZ_CHECKER std::vector<Finding> ParseFindings(const std::string& out) {
  kova::fuzz::RequirePlainText(out, "the findings hold a control character or are not UTF-8");
  Require(out.empty() || out.back() == '\n', "the findings do not end with a line end");
  std::vector<Finding> findings;
  for (std::size_t start = 0; start < out.size();) {
    const std::size_t end = out.find('\n', start);
    const std::string_view line(out.data() + start, end - start);
    start = end + 1;
    // A file of the issue has no colon in its name, so the first one ends FILE.
    const std::size_t colon = line.find(':');
    Require(colon != std::string_view::npos && colon > 0, "a finding without FILE:");
    std::size_t digits = colon + 1;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    Require(digits > colon + 1 && digits - colon - 1 <= 6, "a finding without a line number");
    Require(line[colon + 1] != '0' || digits == colon + 2, "a line number with a leading zero");
    Require(line.substr(digits, 2) == ": " && line.size() > digits + 2,
            "a finding without its message");
    Finding finding{std::string(line.substr(0, colon)),
                    std::atol(std::string(line.substr(colon + 1, digits - colon - 1)).c_str()),
                    std::string(line.substr(digits + 2))};
    if (finding.file != idx::IndexFileName || finding.line != 0) {
      Require(issue.Look(finding.file).There(), "a finding names a file that is not the issue's");
      Require(finding.line <= LineCount(FileBytes(finding.file)),
              "a finding names a line past the end of its file");
    }
    findings.push_back(finding);
  }
  return findings;
}

// Whether a finding on `file` at `line` (any, for -1) ends with `message`: every message
// ends in words of the checker's own, whatever texts of the issue it quotes before them.
KOVA_FUZZ_CHECKER bool Holds(const std::vector<Finding>& findings, std::string_view file, long line,
                             std::string_view message) {
  for (const Finding& f : findings)
    if (f.file == file && (line < 0 || f.line == line) && f.message.ends_with(message)) return true;
  return false;
}

KOVA_FUZZ_CHECKER std::size_t Count(const std::vector<Finding>& findings, std::string_view start,
                                    std::string_view end) {
  std::size_t n = 0;
  for (const Finding& f : findings) n += f.message.starts_with(start) && f.message.ends_with(end);
  return n;
}

// The reader's index load, against the checker's word on the title image: true when it got
// through to the menu.
KOVA_FUZZ_CHECKER bool CheckIndexLoad(const std::vector<Finding>& findings, idx::Issue& loaded,
                                      ss::Session& run) {
  int ended = -1;
  try {
    loaded = idx::LoadIndex(issue, run);
  } catch (const kova::fuzz::ProcessEnded& end) {
    ended = end.code;
    CloseIssueDescriptors();
  }
  Require(ended == -1 || ended == 5 || ended == 100, "the index load ended with another code");
  Require((ended == 5) == Holds(findings, idx::IndexFileName, 0,
                                "the required data file could not be found and ends"),
          "the checker and the reader disagree on whether the index is there");
  Require((ended == 100) == (Count(findings, "title image of ", ImageEndsKova) == 1),
          "the checker and the reader disagree on whether the title image ends KOVA");
  return ended == -1;
}

// Each article chosen in turn, as the viewer loads it.
KOVA_FUZZ_CHECKER void CheckArticles(const std::vector<Finding>& findings,
                                     const idx::Issue& loaded) {
  const bool noArticleLines = Holds(findings, idx::IndexFileName, -1, NoArticleLine);
  for (std::uint16_t n = 1; n <= loaded.ArticleCount; ++n) {
    pf::ResetHeap();
    ss::Session run;
    run.ChosenArticle = n;
    vw::ViewerState state;
    state.Run = &run;
    state.Files = &issue;
    state.FileName = loaded.ArticleTable[n].FileName;
    bool missing = false;
    try {
      vw::LoadArticle(state);
    } catch (const kova::fuzz::ProcessEnded& end) {
      Require(end.code == 5, "loading an article ended with another code than 5");
      missing = true;
    }
    const long line = 4 + n;
    const bool saysMissing =
        (noArticleLines && n == 1) || Holds(findings, idx::IndexFileName, line, EndsKova);
    Require(missing == saysMissing,
            "the checker and the viewer disagree on whether an article can be opened");
    if (missing) continue;
    const std::string path = issue.Look(loaded.ArticleTable[n].FileName).name;
    const std::string shown = kova::authoring::Shown(path);
    const bool longCut =
        state.CutNotice == vw::LongLinesCutText || state.CutNotice == vw::LinesAndLongLinesCutText;
    Require(longCut == Holds(findings, shown, -1,
                             "line longer than 255 characters: the rest of it is not read"),
            "the checker and the viewer disagree on whether a long line was cut");
  }
}

// The welcome text painted: as many characters black on blue as the checker names markers
// that show one. A text of up to 80 characters shows whole.
KOVA_FUZZ_CHECKER void CheckWelcome(const std::vector<Finding>& findings,
                                    const idx::Issue& loaded) {
  if (loaded.WelcomeText.size() > pf::ScreenColumns) return;
  ss::MessageLine message;
  message.Set(loaded.WelcomeText);
  message.Row = 1;
  message.Paint();
  std::size_t marked = 0;
  for (int col = 1; col <= pf::ScreenColumns; ++col)
    marked += pf::CellAttr(1, col) == ss::MarkedAttr;
  Require(marked == Count(findings, "the welcome text's byte ", " after it is black on blue"),
          "the checker names another number of markers than the bar shows");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kova::fuzz::StartHeadlessPlatform();
  MakeIssue();
  outFd = MemoryFile("out");
  errFd = MemoryFile("err");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kova::fuzz::InIssueDir here;
  Require(::chdir("issue") == 0, "enter issue/");
  WriteIssue(kova::fuzz::AsText(data, size));
  for (const int fd : {outFd, errFd})
    Require(::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0, "rewind a memory file");
  int code = -1;
  std::string again;
  try {
    code = kova::authoring::CheckIssue(issue, outFd, errFd);
    again = kova::authoring::IssueFindings(issue);
  } catch (const kova::fuzz::ProcessEnded&) {
    Require(false, "the checker ended the process");
  }
  const std::string out = Contents(outFd);
  Require(Contents(errFd).empty(), "the checker wrote on standard error");
  Require(code == (out.empty() ? 0 : 1), "the exit code does not say whether there are findings");
  Require(again == out, "the checker found other things the second time");
  const std::vector<Finding> findings = ParseFindings(out);

  pf::ResetHeap();
  idx::Issue loaded;
  ss::Session run;
  if (CheckIndexLoad(findings, loaded, run)) {
    CheckArticles(findings, loaded);
    CheckWelcome(findings, loaded);
  }
  return 0;
}
