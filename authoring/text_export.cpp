#include "authoring/text_export.h"

#include <cerrno>
#include <optional>

#include "authoring/export_colours.h"
#include "authoring/export_input.h"
#include "authoring/issue_bytes.h"
#include "colourcodes/coded_line.h"
#include "platform/cp437.h"
#include "platform/terminal/colour_map.h"
#include "platform/text_file.h"
#include "platform/video.h"
#include "viewer/page_display.h"

namespace kova::authoring {

namespace {

// Flushes once this much is held, so a long article is not kept whole twice.
constexpr std::size_t FlushAt = 1 << 16;

// The 256-colour entry of PC colour `colour` (0-15).
int Entry256(int colour) {
  return platform::MapAttribute(static_cast<std::uint8_t>(colour),
                                platform::ColourDepth::TwoFiftySix)
      .foreground;
}

// Writes a line's cells with the colours of the screen's 256-colour rendering: an SGR only
// where what is drawn changes, and a reset at the line end when the line set any. With
// `ice`, bit 7 brightens the background instead of blinking.
class AnsiLine {
 public:
  AnsiLine(std::string& out, bool ice) : out_(out), ice_(ice) {}

  void Cell(std::uint8_t attr, unsigned char ch) {
    const CellColours colours = ColoursOf(attr, ice_);
    platform::TerminalColours want;
    want.foreground = Entry256(colours.foreground);
    want.background = Entry256(colours.background);
    want.blink = colours.blink;
    Sgr(want);
    platform::AppendGlyphUtf8(out_, ch);
  }

  void End() {
    if (shown_) out_ += "\x1b[0m";
    out_ += '\n';
    shown_.reset();
  }

 private:
  void Sgr(const platform::TerminalColours& want) {
    std::string params;
    auto add = [&params](const std::string& p) {
      if (!params.empty()) params += ';';
      params += p;
    };
    const std::string fg = "38;5;" + std::to_string(want.foreground);
    const std::string bg = "48;5;" + std::to_string(want.background);
    if (!shown_ || (shown_->blink && !want.blink)) {
      // From nothing, or out of blink: the full look, after a reset when something was set.
      if (shown_) add("0");
      if (want.blink) add("5");
      add(fg);
      add(bg);
    } else {
      if (want.blink && !shown_->blink) add("5");
      if (want.foreground != shown_->foreground) add(fg);
      if (want.background != shown_->background) add(bg);
    }
    if (!params.empty()) out_ += "\x1b[" + params + "m";
    shown_ = want;
  }

  std::string& out_;
  bool ice_;
  std::optional<platform::TerminalColours> shown_;
};

}  // namespace

std::string ExportLine(std::string_view line, ExportStyle style, bool ice) {
  std::string out;
  AnsiLine ansi(out, ice);
  // Each row of the page starts in the default colours: a code does not carry over.
  for (const colourcodes::CodedPiece& piece : colourcodes::CodedLine(line, viewer::DefaultAttr)) {
    if (piece.kind != colourcodes::CodedPiece::Kind::Text) continue;
    for (char c : piece.text) {
      const auto b = static_cast<unsigned char>(c);
      if (style == ExportStyle::Ansi) {
        ansi.Cell(piece.attr, b);
      } else {
        platform::AppendGlyphUtf8(out, b);
      }
    }
  }
  if (style == ExportStyle::Ansi) {
    ansi.End();
  } else {
    out += '\n';
  }
  return out;
}

int ExportArticles(const std::vector<std::string>& files, ExportStyle style, int outFd, int errFd,
                   bool ice) {
  static const std::vector<std::string> StandardInput = {"-"};
  int result = 0;
  std::string out;
  for (const std::string& name : files.empty() ? StandardInput : files) {
    const int fd = OpenOwnInput(name);
    if (fd < 0) {
      Complain(errFd, InputName(name), errno);
      result = ExitNoInput;
      continue;
    }
    // The viewer's line rules, read as they come so that no input is held whole; like the
    // viewer, an empty file is one empty line.
    platform::TextFile text;
    text.KeepReadErrors();
    text.Adopt(fd);
    do {
      const platform::Text line = text.ReadLine();
      if (text.ReadError() != 0) break;  // the line the error cut short is not written
      out += ExportLine(line, style, ice);
      // Written whenever more input would have to be waited for, so a pipe streams.
      if (out.size() >= FlushAt || !text.Buffered()) {
        if (!WriteAll(outFd, out)) {
          Complain(errFd, "standard output", errno);
          return ExitIoError;
        }
        out.clear();
      }
    } while (!text.AtEnd());
    if (text.ReadError() != 0) {
      Complain(errFd, InputName(name), text.ReadError());
      result = ExitNoInput;
    }
    text.Close();
  }
  if (!WriteAll(outFd, out)) {
    Complain(errFd, "standard output", errno);
    return ExitIoError;
  }
  return result;
}

int ExportTitleImage(const std::string& file, ExportStyle style, int outFd, int errFd, bool ice) {
  std::string image;
  if (const int read = ReadTitleImageFile(file, image, errFd); read != 0) return read;
  std::string out;
  AnsiLine ansi(out, ice);
  for (int row = 1; row <= platform::TextRows; ++row) {
    for (int col = 1; col <= platform::ScreenColumns; ++col) {
      // The image's own layout: 80 x 25 cells in row order, character then attribute.
      const auto at = static_cast<std::size_t>(((row - 1) * platform::ScreenColumns + col - 1) * 2);
      const auto ch = static_cast<unsigned char>(image[at]);
      const auto attr = static_cast<std::uint8_t>(image[at + 1]);
      if (style == ExportStyle::Ansi) {
        ansi.Cell(attr, ch);
      } else {
        platform::AppendGlyphUtf8(out, ch);
      }
    }
    if (style == ExportStyle::Ansi) {
      ansi.End();
    } else {
      out += '\n';
    }
  }
  if (!WriteAll(outFd, out)) {
    Complain(errFd, "standard output", errno);
    return ExitIoError;
  }
  return 0;
}

}  // namespace kova::authoring
