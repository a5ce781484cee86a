// Arbitrary bytes as a title image exported with --image, plain and coloured: a file
// shorter than 4000 bytes is refused with 65 and nothing written; any other is 25 lines of
// 80 glyphs, each the glyph of its cell in the colours of its attribute, with no control
// byte but the line ends and the export's SGR sequences.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "authoring/text_export.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/output_checks.h"
#include "platform/cp437.h"
#include "platform/text.h"
#include "platform/video.h"

using kova::fuzz::Contents;
using kova::fuzz::MemoryFile;
using kova::fuzz::Require;
namespace au = kova::authoring;
namespace pf = kova::platform;

namespace {

// Shapes each input into an image file, exports it once plain and once coloured through two reused
// memory files, and compares the results with the file's own bytes. ImageFile settles the length,
// Export runs one style and gathers its exit code and both streams, and the file's size then
// chooses between CheckRefused and CheckImage. The checks count on a failed Require not returning,
// since later steps index by what earlier ones established. LLVMFuzzerInitialize has to open the
// descriptors before the first input runs.
constexpr const char* ImageName = "TITLE.BIN";
constexpr int ExitDataError = 65;
int outFd = -1;
int errFd = -1;

// The first byte says how the rest makes the file: as it is, or repeated to 3999, 4000 or
// more than 4000 bytes, so that most inputs reach the export of a whole image.
enum Shape : std::uint8_t { AsIs, Short, Exact, Long };

// Empty input, or a first byte with nothing after it, gives an empty file, as there is no pattern
// to repeat. Ten bytes of which the first is 3 leave a pattern of 9 and ask for Long, 4001 + 9 =
// 4010 bytes: 445 whole copies and the first 5 bytes of another.
KOVA_FUZZ_CHECKER std::string ImageFile(std::string_view input) {
  if (input.empty()) return {};
  // The mask keeps the value within 0 to 3, so whatever the byte is, it names one of the four
  // shapes.
  const auto shape = static_cast<Shape>(pf::Byte(input.front()) & 3);
  std::string pattern(input.substr(1));
  if (shape == AsIs || pattern.empty()) return pattern;
  const std::size_t size = shape == Short   ? pf::ScreenImageBytes - 1
                           : shape == Exact ? pf::ScreenImageBytes
                                            : pf::ScreenImageBytes + 1 + pattern.size();
  std::string file;
  file.reserve(size);
  while (file.size() < size) file.append(pattern, 0, std::min(pattern.size(), size - file.size()));
  return file;
}

struct Result {
  int code;
  std::string out, err;
};

Result Export(au::ExportStyle style) {
  // Both styles and all inputs share these two files, so they are rewound before the export; its
  // output could otherwise be mixed with an earlier one's.
  for (const int fd : {outFd, errFd}) kova::fuzz::Rewind(fd);
  Result result{-1, {}, {}};
  try {
    result.code = au::ExportTitleImage(ImageName, style, outFd, errFd);
  } catch (const kova::fuzz::ProcessEnded&) {
    Require(false, "the image export ended the process");
  }
  result.out = Contents(outFd);
  result.err = Contents(errFd);
  return result;
}

KOVA_FUZZ_CHECKER void CheckRefused(const Result& result, std::size_t size) {
  Require(result.code == ExitDataError, "a short image did not end with 65");
  Require(result.out.empty(), "a short image wrote on standard output");
  Require(result.err == "kova: " + std::string(ImageName) +
                            ": not a title image: " + std::to_string(size) + " bytes, not 4000\n",
          "a short image is not reported as one line naming its size");
}

KOVA_FUZZ_CHECKER void CheckImage(const Result& plain, const Result& ansi,
                                  const std::string& file) {
  const std::string note =
      "kova: " + std::string(ImageName) + ": more than 4000 bytes: only the first 4000 are used\n";
  for (const Result* result : {&plain, &ansi}) {
    Require(result->code == 0, "an image of 4000 bytes or more did not export with 0");
    // Exactly 4000 bytes must leave standard error empty; from 4001 on, the note is required in
    // both styles.
    Require(result->err == (file.size() > pf::ScreenImageBytes ? note : std::string()),
            "standard error does not say exactly whether bytes were left out");
  }
  kova::fuzz::RequirePlainText(plain.out, "the plain image export holds a control character");
  Require(kova::fuzz::WithoutSgr(ansi.out) == plain.out,
          "the coloured image export is not the plain one coloured");
  const auto lines = kova::fuzz::ParseAnsiLines(ansi.out);
  Require(lines.size() == pf::TextRows, "the image export is not 25 lines");
  for (std::size_t row = 0; row < lines.size(); ++row) {
    Require(lines[row].size() == pf::ScreenColumns, "a line of the image export is not 80 glyphs");
    for (std::size_t col = 0; col < pf::ScreenColumns; ++col) {
      // Cells lie row by row, two bytes each, character before attribute: row 1, column 2 is cell
      // 82, so bytes 164 and 165. The last cell ends at byte 3999, so the 4000 bytes the caller
      // has made sure of are enough.
      const std::size_t at = (row * pf::ScreenColumns + col) * 2;
      Require(lines[row][col].glyph == pf::Cp437ToUnicode(pf::Byte(file[at])),
              "an exported glyph is not its cell's character");
      Require(lines[row][col].look == kova::fuzz::LookOfAttribute(pf::Byte(file[at + 1])),
              "an exported glyph is not in its cell's colours");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kova::fuzz::StartHeadlessPlatform();
  kova::fuzz::MakeIssueDir("image");
  outFd = MemoryFile("out");
  errFd = MemoryFile("err");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = ImageFile(kova::fuzz::AsText(data, size));
  // Entered before the file is written, because ImageName is a relative name that the write and
  // both exports must resolve in the same directory.
  kova::fuzz::InIssueDir here;
  kova::fuzz::WriteFile(ImageName, file);
  const Result plain = Export(au::ExportStyle::Text);
  const Result ansi = Export(au::ExportStyle::Ansi);
  if (file.size() < pf::ScreenImageBytes) {
    CheckRefused(plain, file.size());
    CheckRefused(ansi, file.size());
  } else {
    CheckImage(plain, ansi, file);
  }
  return 0;
}
