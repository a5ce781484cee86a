// The pages the browser test renders, made by the export itself:
//   html_pages article FILE OUT        the page of one article file
//   html_pages issue ISSUE-DIR OUTDIR  the export of one issue, as a library of one
//   html_pages palette                 the 256-colour entry the screen draws each PC colour in
//   html_pages glyphs                  the glyph the screen shows for each byte, one a line
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "authoring/html_export.h"
#include "index/index_file.h"
#include "library/library_issue.h"
#include "platform/cp437.h"
#include "platform/issue_source.h"
#include "platform/terminal/colour_map.h"

namespace {

namespace au = kova::authoring;

int Article(const std::string& file, const std::string& out) {
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(out.c_str());
    return 2;
  }
  const int code = au::ExportHtmlArticle(file, false, fd, STDERR_FILENO);
  ::close(fd);
  return code;
}

int Issue(const std::string& dir, const std::string& outDir) {
  const std::string out = std::filesystem::absolute(outDir).string();
  std::error_code error;
  std::filesystem::current_path(dir, error);
  if (error) {
    std::fprintf(stderr, "%s: %s\n", dir.c_str(), error.message().c_str());
    return 2;
  }
  kova::library::LibraryIssue issue;
  issue.Where = std::filesystem::path(dir).filename().string();
  issue.Read = kova::index::ReadIndex(kova::platform::DirectorySource());
  issue.Open = [](std::string&) { return std::make_unique<kova::platform::DirectorySource>(); };
  const std::vector<kova::library::LibraryIssue> issues = {issue};
  return au::ExportHtmlLibrary(issues, {.outDir = out, .force = true}, STDERR_FILENO);
}

int Palette() {
  for (int colour = 0; colour < 16; ++colour) {
    const auto entry = kova::platform::MapAttribute(static_cast<std::uint8_t>(colour),
                                                    kova::platform::ColourDepth::TwoFiftySix);
    std::printf("%d %d\n", colour, entry.foreground);
  }
  return 0;
}

int Glyphs() {
  std::string glyphs;
  for (int b = 0; b < 256; ++b) {
    kova::platform::AppendGlyphUtf8(glyphs, static_cast<std::uint8_t>(b));
    glyphs += '\n';
  }
  std::fwrite(glyphs.data(), 1, glyphs.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "article") return Article(args[1], args[2]);
  if (args.size() == 3 && args[0] == "issue") return Issue(args[1], args[2]);
  if (args.size() == 1 && args[0] == "palette") return Palette();
  if (args.size() == 1 && args[0] == "glyphs") return Glyphs();
  std::fputs("usage: html_pages article FILE OUT | issue ISSUE-DIR OUTDIR | palette | glyphs\n",
             stderr);
  return 2;
}
