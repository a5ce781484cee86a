// An issue made of arbitrary bytes checked with --check: the checker never ends the process,
// writes UTF-8 lines "FILE:LINE:COLUMN: SEVERITY: message" without a control character, each
// naming a file of the issue, a line it has and a column within it, the same in JSON, fails
// exactly when one is an error, and says exactly what the reader then does: which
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

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/check_report.h"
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

// The lines the reader finds in a file, as it stores them: an empty file has one.
KOVA_FUZZ_CHECKER std::vector<std::string> StoredLines(const std::string& bytes) {
  pf::TextFile file;
  file.OpenBytes(bytes);
  std::vector<std::string> lines;
  do {
    lines.push_back(file.ReadLine());
  } while (!file.AtEnd());
  return lines;
}

struct Finding {
  std::string file;
  long line;           // 0 for the file as a whole
  std::size_t column;  // 0 for none
  bool error;
  std::string message;
};

// A number of at most six digits without a leading zero at `at` of `text`, then `after`;
// `at` moves past both. False, leaving `at`, when there is none.
KOVA_FUZZ_CHECKER bool TakeNumber(std::string_view text, std::size_t& at, std::string_view after,
                                  long& value) {
  std::size_t digits = at;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == at || !text.substr(digits).starts_with(after)) return false;
  Require(digits - at <= 6, "a number of more than six digits");
  Require(text[at] != '0', "a number with a leading zero, or 0");
  value = std::atol(std::string(text.substr(at, digits - at)).c_str());
  at = digits + after.size();
  return true;
}

// Every line "FILE:LINE:COLUMN: SEVERITY: message", without ":COLUMN" where none is known
// and without ":LINE" too for a whole file; FILE a file of the issue (the index even when
// it is not there), LINE one of its lines and COLUMN within it or just past its end.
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
    Finding finding{std::string(line.substr(0, colon)), 0, 0, false, {}};
    std::size_t at = colon + 1;
    long column = 0;
    if (TakeNumber(line, at, ":", finding.line)) TakeNumber(line, at, ":", column);
    finding.column = static_cast<std::size_t>(column);
    Require(line.substr(at).starts_with(" "), "no blank before the severity");
    const std::string_view rest = line.substr(at + 1);
    finding.error = rest.starts_with("error: ");
    Require(finding.error || rest.starts_with("warning: "), "a finding without its severity");
    finding.message = rest.substr(finding.error ? 7 : 9);
    Require(!finding.message.empty(), "a finding without its message");
    if (finding.file != idx::IndexFileName || finding.line != 0) {
      Require(issue.Look(finding.file).There(), "a finding names a file that is not the issue's");
      const std::vector<std::string> lines = StoredLines(FileBytes(finding.file));
      Require(finding.line <= static_cast<long>(lines.size()),
              "a finding names a line past the end of its file");
      Require(finding.column == 0 ||
                  finding.column <= lines[static_cast<std::size_t>(finding.line - 1)].size() + 1,
              "a finding names a column past the end of its line");
    }
    findings.push_back(finding);
  }
  return findings;
}

// The next JSON string of `json` at `at` (its quote), decoded: the escapes a string may
// hold, nothing unescaped below U+0020.
KOVA_FUZZ_CHECKER std::string TakeJsonString(std::string_view json, std::size_t& at) {
  Require(at < json.size() && json[at] == '"', "a JSON string without its quote");
  std::string text;
  for (++at;; ++at) {
    Require(at < json.size(), "a JSON string without its end");
    const char c = json[at];
    if (c == '"') break;
    Require(static_cast<unsigned char>(c) >= 0x20, "a control byte in a JSON string");
    if (c != '\\') {
      text += c;
      continue;
    }
    Require(++at < json.size(), "a JSON escape cut short");
    const char e = json[at];
    if (e == 'u') {
      Require(at + 4 < json.size(), "a JSON \\u escape cut short");
      const long u = std::strtol(std::string(json.substr(at + 1, 4)).c_str(), nullptr, 16);
      Require(u < 0x80, "a JSON \\u escape where UTF-8 would do");
      text += static_cast<char>(u);
      at += 4;
    } else {
      Require(e == '"' || e == '\\', "a JSON escape the checker does not write");
      text += e;
    }
  }
  ++at;
  return text;
}

KOVA_FUZZ_CHECKER void TakeJson(std::string_view json, std::size_t& at, std::string_view literal) {
  Require(json.substr(at).starts_with(literal), "the JSON finding is not in its form");
  at += literal.size();
}

KOVA_FUZZ_CHECKER long TakeJsonNumber(std::string_view json, std::size_t& at) {
  std::size_t digits = at;
  while (digits < json.size() && json[digits] >= '0' && json[digits] <= '9') ++digits;
  Require(digits > at && (json[at] != '0' || digits == at + 1), "a JSON number not in its form");
  const long value = std::atol(std::string(json.substr(at, digits - at)).c_str());
  at = digits;
  return value;
}

// The JSON report: one object a line, of the text report's findings in their order, every
// string decoding to the text's words.
KOVA_FUZZ_CHECKER void CheckJson(const std::string& json, const std::vector<Finding>& findings) {
  kova::fuzz::DecodeUtf8(json, "the JSON report is not UTF-8");
  std::size_t at = 0;
  for (const Finding& f : findings) {
    TakeJson(json, at, "{\"path\":");
    Require(TakeJsonString(json, at) == f.file, "the JSON path is not the text's");
    TakeJson(json, at, ",\"line\":");
    Require(TakeJsonNumber(json, at) == f.line, "the JSON line is not the text's");
    TakeJson(json, at, ",\"column\":");
    Require(TakeJsonNumber(json, at) == static_cast<long>(f.column),
            "the JSON column is not the text's");
    TakeJson(json, at, ",\"severity\":");
    Require(TakeJsonString(json, at) == (f.error ? "error" : "warning"),
            "the JSON severity is not the text's");
    TakeJson(json, at, ",\"code\":");
    const std::string code = TakeJsonString(json, at);
    Require(
        !code.empty() && code.find_first_not_of("abcdefghijklmnopqrstuvwxyz-") == std::string::npos,
        "a JSON code that is not a word of lower-case letters and hyphens");
    TakeJson(json, at, ",\"message\":");
    Require(TakeJsonString(json, at) == f.message, "the JSON message is not the text's");
    TakeJson(json, at, "}\n");
  }
  Require(at == json.size(), "the JSON report has more than the text's findings");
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
  for (const int fd : {outFd, errFd}) kova::fuzz::Rewind(fd);
  int code = -1;
  std::string again, json;
  try {
    code = kova::authoring::CheckIssue(issue, {}, outFd, errFd);
    again = kova::authoring::Report(kova::authoring::IssueFindings(issue), {});
    json = kova::authoring::Report(kova::authoring::IssueFindings(issue),
                                   {.format = kova::authoring::ReportFormat::Json});
  } catch (const kova::fuzz::ProcessEnded&) {
    Require(false, "the checker ended the process");
  }
  const std::string out = Contents(outFd);
  Require(Contents(errFd).empty(), "the checker wrote on standard error");
  Require(again == out, "the checker found other things the second time");
  const std::vector<Finding> findings = ParseFindings(out);
  const bool errors =
      std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.error; });
  Require(code == (errors ? 1 : 0), "the exit code does not say whether there are errors");
  CheckJson(json, findings);
  // What ends KOVA, or leaves part of a line unread, is an error.
  for (const Finding& f : findings) {
    if (f.message.ends_with(EndsKova) || f.message.ends_with(ImageEndsKova) ||
        f.message.ends_with("could not be found and ends") ||
        f.message.ends_with("the rest of it is not read"))
      Require(f.error, "a finding that ends KOVA or cuts a line is no error");
  }

  pf::ResetHeap();
  idx::Issue loaded;
  ss::Session run;
  if (CheckIndexLoad(findings, loaded, run)) {
    CheckArticles(findings, loaded);
    CheckWelcome(findings, loaded);
  }
  return 0;
}
