// Arbitrary bytes as an article exported with --text and with --ansi: both are UTF-8 whose
// only control bytes are line ends and, in the coloured one, the SGR sequences the export
// writes; taken out, those leave the plain export; and each line shows the glyphs and the
// colours the screen shows for it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/text_export.h"
#include "colourcodes/colour_codes.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/output_checks.h"
#include "platform/cp437.h"
#include "platform/text_file.h"
#include "platform/video.h"
#include "viewer/page_display.h"

using kova::fuzz::Contents;
using kova::fuzz::MemoryFile;
using kova::fuzz::Require;
using kova::fuzz::Rewind;
namespace au = kova::authoring;
namespace pf = kova::platform;

namespace {

constexpr const char* ArticleName = "ARTICLE.TXT";
int outFd = -1;
int errFd = -1;

std::string Export(au::ExportStyle style) {
  Rewind(outFd);
  Rewind(errFd);
  int code = -1;
  try {
    code = au::ExportArticles({ArticleName}, style, outFd, errFd);
  } catch (const kova::fuzz::ProcessEnded&) {
    Require(false, "the export ended the process");
  }
  Require(code == 0, "the export of a readable file did not end with 0");
  Require(Contents(errFd).empty(), "the export of a readable file wrote on standard error");
  return Contents(outFd);
}

// The lines of the file by the viewer's reader, an empty file being one empty line.
KOVA_FUZZ_CHECKER std::vector<pf::Text> ArticleLines(std::string_view bytes) {
  std::vector<pf::Text> lines;
  pf::TextFile file;
  file.OpenBytes(bytes);
  do {
    lines.push_back(file.ReadLine());
  } while (!file.AtEnd());
  return lines;
}

KOVA_FUZZ_CHECKER std::vector<std::u32string> PlainLines(const std::string& out) {
  Require(out.empty() || out.back() == '\n', "the plain output does not end with a line end");
  std::vector<std::u32string> lines;
  std::u32string line;
  for (const char32_t u : kova::fuzz::DecodeUtf8(out, "the plain output is not UTF-8")) {
    if (u == U'\n') {
      lines.push_back(line);
      line.clear();
    } else {
      Require(!kova::fuzz::IsControl(u), "a control character in the plain output");
      line.push_back(u);
    }
  }
  return lines;
}

// The cells the screen gives the line, painted as a page row paints it: as many as the
// line shows, up to 80.
KOVA_FUZZ_CHECKER int ScreenCells(std::string_view line) {
  pf::FillAt(pf::ScreenColumns, '?', 1, 1, 0x4E);
  return kova::colourcodes::WriteCoded(pf::CutText(line), 1, 1, kova::viewer::DefaultAttr).col - 1;
}

KOVA_FUZZ_CHECKER void CheckLine(std::string_view line, const std::u32string& plain,
                                 const std::vector<kova::fuzz::DrawnGlyph>& drawn) {
  const int cells = ScreenCells(line);
  Require(plain.size() == drawn.size(), "the two exports show a line's glyphs differently");
  // A line the screen cuts at column 80 has more to export; any other exports what it shows.
  if (cells < pf::ScreenColumns) {
    Require(plain.size() == static_cast<std::size_t>(cells),
            "the export of a line has another length than the screen shows");
  } else {
    Require(plain.size() >= static_cast<std::size_t>(cells),
            "the export of a line is shorter than the screen shows");
  }
  for (int col = 1; col <= cells; ++col) {
    const auto at = static_cast<std::size_t>(col - 1);
    Require(plain[at] == pf::Cp437ToUnicode(pf::CellChar(1, col)),
            "an exported glyph is not the one on the screen");
    Require(drawn[at].look == kova::fuzz::LookOfAttribute(pf::CellAttr(1, col)),
            "an exported glyph is not in the colours the screen gives it");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kova::fuzz::StartHeadlessPlatform();
  kova::fuzz::MakeIssueDir("export");
  outFd = MemoryFile("out");
  errFd = MemoryFile("err");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = kova::fuzz::AsText(data, size);
  kova::fuzz::InIssueDir here;
  kova::fuzz::WriteFile(ArticleName, bytes);
  const std::string text = Export(au::ExportStyle::Text);
  const std::string ansi = Export(au::ExportStyle::Ansi);

  const std::vector<std::u32string> plain = PlainLines(text);
  const std::vector<std::vector<kova::fuzz::DrawnGlyph>> drawn = kova::fuzz::ParseAnsiLines(ansi);
  Require(kova::fuzz::WithoutSgr(ansi) == text,
          "the coloured export is not the plain one coloured");
  const std::vector<pf::Text> lines = ArticleLines(bytes);
  Require(plain.size() == lines.size() && drawn.size() == lines.size(),
          "the export has another number of lines than the article");
  for (std::size_t n = 0; n < lines.size(); ++n) CheckLine(lines[n], plain[n], drawn[n]);
  return 0;
}
