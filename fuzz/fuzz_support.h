// What the fuzz targets share: a failed property aborts (libFuzzer reports it with the
// input), and the process end is turned into an exception so that a defined exit of the
// code under test hands control back to the target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/presenter.h"

// Marks a target's own checking code: its branches are the checker's, not the code under
// test's, so they give the fuzzer no guidance worth having and cost a call per compare.
#define KOVA_FUZZ_CHECKER __attribute__((no_sanitize("coverage")))

namespace kova::fuzz {

// Thrown by the process-end hook in place of ending the process.
struct ProcessEnded {
  int code;
};

// Aborts with `what` when `ok` is false.
void Require(bool ok, const char* what);

// Brings the platform up once on a headless presenter and installs the throwing
// process-end hook. Call from LLVMFuzzerInitialize, before libFuzzer sets its own signal
// handlers, so that its crash reports are not taken over by the platform's.
void StartHeadlessPlatform();

// Brings the platform up anew on `presenter`, as a new process would start it, for a
// target that runs the program once an input. The signal handlers in place before stay
// (libFuzzer's, once it runs), the throwing process-end hook is installed, and the
// platform's own Ctrl-Break handler is kept for RaiseBreak.
void RestartPlatform(platform::Presenter& presenter);

// A Ctrl-Break as the platform takes one: its handler runs, then the fuzzer's is back.
void RaiseBreak();

// Puts `flags` ("-name=value") in front of the fuzzer's own arguments, from
// LLVMFuzzerInitialize, which runs before they are read: a target's defaults, which a flag
// on the command line still overrides, as the later one of two wins.
void DefaultFlags(int* argc, char*** argv, std::initializer_list<const char*> flags);

// A private issue directory that lives as long as the target, removed at exit with
// what it holds; `name` goes into its path under /tmp.
void MakeIssueDir(const char* name);
const std::string& IssueDirPath();

// The current directory is the issue directory while one of these lives; the fuzzer's
// corpus and artefact paths are relative to the directory it was started in.
struct InIssueDir {
  InIssueDir();
  ~InIssueDir();
};

// A file in memory for an export or a report to write into, and all it holds.
int MemoryFile(const char* name);
std::string Contents(int fd);
// Empties a memory file for the next input.
void Rewind(int fd);

// Writes a file of the issue directory; call inside an InIssueDir.
void WriteFile(const char* name, std::string_view bytes);

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace kova::fuzz
