// Arbitrary bytes as the index file of a private issue directory, read by LoadIndex: the
// globals it fills are what ReadIndex reads, and the reader never ends the process.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "index/index_file.h"
#include "platform/heap.h"
#include "platform/issue_source.h"
#include "platform/process_end.h"
#include "platform/text_file.h"
#include "platform/video.h"
#include "session/session.h"

using kova::fuzz::Require;
namespace idx = kova::index;
namespace pf = kova::platform;

namespace {

const pf::DirectorySource issue;

// Files the index may name as its title image: the right size, one byte more, too short,
// empty, a directory and a FIFO (which must not be opened, or the load would hang).
const struct {
  const char* name;
  std::size_t size;
} ImageFiles[] = {{"TITLE.BIN", 4000}, {"LONG.BIN", 4001}, {"SHORT.BIN", 3999}, {"EMPTY.BIN", 0}};

std::string ImageBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  return bytes;
}

// The issue directory and the image files the index may name.
void MakeImageFiles() {
  kova::fuzz::MakeIssueDir("index");
  kova::fuzz::InIssueDir here;
  for (const auto& file : ImageFiles) kova::fuzz::WriteFile(file.name, ImageBytes(file.size));
  Require(::mkdir("PICS", 0755) == 0, "mkdir");
  Require(::mkfifo("PIPE.BIN", 0644) == 0, "mkfifo");
}

// An end of the process leaves behind what the real exit would have closed; close the
// descriptors that still point into the issue directory.
void CloseIssueDescriptors() {
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return;
  while (dirent* entry = ::readdir(fds)) {
    int fd = std::atoi(entry->d_name);
    char target[4096];
    ssize_t n =
        ::readlink((std::string("/proc/self/fd/") + entry->d_name).c_str(), target, sizeof target);
    if (fd > 2 && n > 0 &&
        std::string_view(target, static_cast<std::size_t>(n))
            .starts_with(kova::fuzz::IssueDirPath() + "/"))
      ::close(fd);
  }
  ::closedir(fds);
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The entry count the loop must reach: one per line after the fourth, at least 1 and at
// most 50, with the lines counted by the text-file reader itself.
int ExpectedArticleCount(std::string_view bytes) {
  pf::TextFile file;
  file.OpenBytes(bytes);
  int lines = 0;
  while (!file.AtEnd()) {
    file.ReadLine();
    ++lines;
  }
  return std::clamp(lines - 4, 1, idx::MaxArticles);
}

// The Issue LoadIndex gives is the one the reader reads.
void CheckSameAsRead(const idx::Issue& loaded, const idx::Issue& read) {
  Require(loaded.MenuLeft == read.MenuLeft && loaded.MenuTop == read.MenuTop,
          "the menu's place is not the one read");
  Require(loaded.TitleImageName == read.TitleImageName && loaded.MenuHeader == read.MenuHeader &&
              loaded.WelcomeText == read.WelcomeText,
          "a setting is not the one read");
  Require(loaded.ArticleCount == read.ArticleCount, "ArticleCount is not the one read");
  for (std::size_t n = 1; n <= read.ArticleCount; ++n) {
    Require(loaded.ArticleTable[n].FileName == read.ArticleTable[n].FileName &&
                loaded.ArticleTable[n].Title == read.ArticleTable[n].Title,
            "an entry is not the one read");
  }
}

void CheckLoaded(std::string_view bytes, const idx::Issue& loaded,
                 const kova::session::Session& run) {
  Require(loaded.ArticleCount >= 1 && loaded.ArticleCount <= idx::MaxArticles,
          "ArticleCount outside 1..50");
  Require(loaded.ArticleCount == ExpectedArticleCount(bytes),
          "ArticleCount is not the number of article lines");
  for (int n = 1; n <= loaded.ArticleCount; ++n) {
    Require(loaded.ArticleTable[n].FileName.size() <= idx::FileNameBound,
            "FileName longer than 12");
    Require(loaded.ArticleTable[n].Title.size() <= idx::TitleBound, "Title longer than 60");
  }
  Require(loaded.TitleImageName.size() <= pf::MaxTextLength, "TitleImageName longer than 255");
  Require(loaded.MenuHeader.size() <= pf::MaxTextLength, "MenuHeader longer than 255");
  Require(loaded.WelcomeText.size() <= pf::MaxTextLength, "WelcomeText longer than 255");

  if (run.TitleImage == nullptr) {
    Require(!issue.Look(loaded.TitleImageName).There(), "an existing title image was not loaded");
    Require(pf::HeapFreeTotal() == pf::HeapBudget, "heap taken without a title image");
    return;
  }
  const pf::LookUp image = issue.Look(loaded.TitleImageName);
  Require(image.There(), "a title image was loaded for a name that does not resolve");
  std::string file = FileBytes(image.name);
  Require(file.size() >= pf::ScreenImageBytes &&
              std::memcmp(run.TitleImage, file.data(), pf::ScreenImageBytes) == 0,
          "the title image is not the first 4000 bytes of its file");
  Require(pf::HeapFreeTotal() == pf::HeapBudget - pf::ScreenBlockBytes,
          "the heap lost more than the image");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kova::fuzz::StartHeadlessPlatform();
  MakeImageFiles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = kova::fuzz::AsText(data, size);
  pf::ResetHeap();
  pf::ResetConsole();
  kova::fuzz::InIssueDir here;
  kova::fuzz::WriteFile(idx::IndexFileName, bytes);
  idx::IssueRead read;
  try {
    read = idx::ReadIndex(issue);
  } catch (const kova::fuzz::ProcessEnded&) {
    Require(false, "ReadIndex ended the process");
  }
  // The run's own: it gives the image's block back as the input ends.
  kova::session::Session run;
  try {
    const idx::Issue loaded = idx::LoadIndex(issue, run);
    CheckLoaded(bytes, loaded, run);
    CheckSameAsRead(loaded, read.issue);
  } catch (const kova::fuzz::ProcessEnded& end) {
    // The one defined end an index in an existing file can lead to: a short title image.
    Require(end.code == 100, "LoadIndex ended the process with a code other than 100");
    const pf::LookUp image = issue.Look(read.issue.TitleImageName);
    Require(image.There() && FileBytes(image.name).size() < pf::ScreenImageBytes,
            "exit 100 without a short title image");
    CloseIssueDescriptors();
  }
  return 0;
}
