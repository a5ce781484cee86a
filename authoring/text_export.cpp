#include "authoring/text_export.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/stat.h>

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

// Flushes once this much is held, so a long article is not kept whole twice. Half of a
// pipe's usual 64 KiB, so that the reader empties one half while the next is made, where a
// full pipe's worth would have each side wait for the other.
constexpr std::size_t FlushAt = 1 << 15;

// An SGR is at most 22 bytes ("ESC[5;38;5;231;48;5;231m", or "0;" for the "5;").
constexpr std::size_t MaxSgr = 24;
constexpr std::string_view Reset = "\x1b[0m";

// The most a line of `cells` characters can come to: an SGR and a three-byte glyph for each
// cell, then the reset and the line end.
constexpr std::size_t LineBound(std::size_t cells) {
  return cells * (MaxSgr + 3) + Reset.size() + 1;
}

// The 256-colour entry of PC colour `colour` (0-15).
int Entry256(int colour) {
  return platform::MapAttribute(static_cast<std::uint8_t>(colour),
                                platform::ColourDepth::TwoFiftySix)
      .foreground;
}

// A short byte string held in place, for the SGR pieces of a look.
template <std::size_t N>
struct Piece {
  std::array<char, N> bytes{};
  std::uint8_t length = 0;

  void Set(std::string_view s) {
    s.copy(bytes.data(), bytes.size());
    length = static_cast<std::uint8_t>(s.size());
  }
};

// One attribute as the screen's 256-colour rendering draws it, and its SGR pieces: the
// whole look from nothing, and the foreground and background parameters a change sets.
struct Look {
  int foreground = 0;
  int background = 0;
  bool blink = false;
  Piece<MaxSgr> whole;
  Piece<8> setForeground;  // "38;5;N"
  Piece<8> setBackground;  // "48;5;N"
};

using LookTable = std::array<Look, 256>;

LookTable MakeLooks(bool ice) {
  LookTable looks;
  for (std::size_t attr = 0; attr < looks.size(); ++attr) {
    const CellColours colours = ColoursOf(static_cast<std::uint8_t>(attr), ice);
    Look& look = looks[attr];
    look.foreground = Entry256(colours.foreground);
    look.background = Entry256(colours.background);
    look.blink = colours.blink;
    const std::string fg = "38;5;" + std::to_string(look.foreground);
    const std::string bg = "48;5;" + std::to_string(look.background);
    look.setForeground.Set(fg);
    look.setBackground.Set(bg);
    look.whole.Set("\x1b[" + std::string(look.blink ? "5;" : "") + fg + ";" + bg + "m");
  }
  return looks;
}

// The looks of every attribute, made once for each reading of bit 7.
const LookTable& LooksFor(bool ice) {
  static const LookTable blinking = MakeLooks(false), bright = MakeLooks(true);
  return ice ? bright : blinking;
}

char* Put(char* out, const char* bytes, std::size_t length) {
  std::memcpy(out, bytes, length);
  return out + length;
}

// Writes lines into room the caller has made (LineBound of the line's length), as UTF-8,
// plain or coloured. Coloured: an SGR only where the attribute changes, and a reset at the
// line end when the line set any. With `ice`, bit 7 brightens the background instead of
// blinking.
class LineWriter {
 public:
  LineWriter(ExportStyle style, bool ice)
      : glyphs_(platform::GlyphUtf8Table()),
        looks_(style == ExportStyle::Ansi ? &LooksFor(ice) : nullptr) {}

  // A stored line and its line end. Each row of the page starts in the default colours: a
  // code does not carry over.
  char* Line(char* out, std::string_view line) {
    colourcodes::CodedLine walk(line, viewer::DefaultAttr);
    for (colourcodes::CodedPiece piece; walk.Next(piece);) {
      if (piece.kind == colourcodes::CodedPiece::Kind::Text)
        out = Cells(out, piece.attr, piece.text);
    }
    return End(out);
  }

  // Cells of one attribute.
  char* Cells(char* out, std::uint8_t attr, std::string_view text) {
    if (looks_ != nullptr && attr != shown_ && !text.empty()) out = Change(out, attr);
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
      const std::size_t run = platform::PlainAsciiRun({at, static_cast<std::size_t>(end - at)});
      out = Put(out, at, run);
      for (at += run; at < end && !platform::IsPlainAscii(platform::Byte(*at)); ++at) {
        const platform::GlyphUtf8& glyph = glyphs_[platform::Byte(*at)];
        Put(out, glyph.bytes, sizeof glyph.bytes);
        out += glyph.length;
      }
    }
    return out;
  }

  char* End(char* out) {
    if (shown_ != None) out = Put(out, Reset.data(), Reset.size());
    *out++ = '\n';
    shown_ = None;
    return out;
  }

 private:
  static constexpr int None = -1;

  // The SGR from the look in force to attribute `attr`'s: the whole look from nothing or
  // out of blink (after a reset when something was set), else only what differs.
  char* Change(char* out, std::uint8_t attr) {
    const Look& want = (*looks_)[attr];
    if (shown_ == None) {
      out = Put(out, want.whole.bytes.data(), want.whole.length);
    } else if (const Look& was = (*looks_)[static_cast<std::size_t>(shown_)];
               was.blink && !want.blink) {
      out = Put(out, "\x1b[0;", 4);
      out = Put(out, want.whole.bytes.data() + 2, want.whole.length - 2u);
    } else {
      char* const start = out;
      out = Put(out, "\x1b[", 2);
      char* const params = out;
      auto add = [&out, params](const char* bytes, std::size_t length) {
        if (out != params) *out++ = ';';
        out = Put(out, bytes, length);
      };
      if (want.blink && !was.blink) add("5", 1);
      if (want.foreground != was.foreground)
        add(want.setForeground.bytes.data(), want.setForeground.length);
      if (want.background != was.background)
        add(want.setBackground.bytes.data(), want.setBackground.length);
      if (out == params) {
        out = start;
      } else {
        *out++ = 'm';
      }
    }
    shown_ = attr;
    return out;
  }

  const std::array<platform::GlyphUtf8, 256>& glyphs_;
  const LookTable* looks_;  // null for plain text
  int shown_ = None;
};

}  // namespace

void AppendExportLine(std::string& out, std::string_view line, ExportStyle style, bool ice) {
  const std::size_t from = out.size();
  out.resize(from + LineBound(line.size()));
  LineWriter writer(style, ice);
  const char* const end = writer.Line(out.data() + from, line);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string ExportLine(std::string_view line, ExportStyle style, bool ice) {
  std::string out;
  AppendExportLine(out, line, style, ice);
  return out;
}

int ExportArticles(const std::vector<std::string>& files, ExportStyle style, int outFd, int errFd,
                   bool ice) {
  static const std::vector<std::string> StandardInput = {"-"};
  int result = 0;
  // One buffer for the whole run, with room for a longest line past the flush mark.
  std::string buffer(FlushAt + LineBound(platform::MaxTextLength), '\0');
  char* const begin = buffer.data();
  char* out = begin;
  LineWriter writer(style, ice);
  auto flush = [&] {
    const bool written = WriteAll(outFd, {begin, static_cast<std::size_t>(out - begin)});
    out = begin;
    return written;
  };
  std::array<char, platform::MaxTextLength> line;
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
    // Only a pipe or a terminal can make the reader wait; a file's next bytes are always
    // there, so its output goes in whole buffers.
    struct stat status {};
    const bool mayWait = ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode);
    do {
      const std::size_t length = text.ReadLineInto(line);
      if (text.ReadError() != 0) break;  // the line the error cut short is not written
      out = writer.Line(out, {line.data(), length});
      // Written whenever more input would have to be waited for, so a pipe streams.
      if ((out - begin >= static_cast<std::ptrdiff_t>(FlushAt) || (mayWait && !text.Buffered())) &&
          !flush()) {
        Complain(errFd, "standard output", errno);
        return ExitIoError;
      }
    } while (!text.AtEnd());
    if (text.ReadError() != 0) {
      Complain(errFd, InputName(name), text.ReadError());
      result = ExitNoInput;
    }
    text.Close();
  }
  if (!flush()) {
    Complain(errFd, "standard output", errno);
    return ExitIoError;
  }
  return result;
}

int ExportTitleImage(const std::string& file, ExportStyle style, int outFd, int errFd, bool ice) {
  std::string image;
  if (const int read = ReadTitleImageFile(file, image, errFd); read != 0) return read;
  std::string out(platform::TextRows * LineBound(platform::ScreenColumns), '\0');
  char* end = out.data();
  LineWriter writer(style, ice);
  for (int row = 1; row <= platform::TextRows; ++row) {
    for (int col = 1; col <= platform::ScreenColumns; ++col) {
      // The image's own layout: 80 x 25 cells in row order, character then attribute.
      const auto at = static_cast<std::size_t>(((row - 1) * platform::ScreenColumns + col - 1) * 2);
      end = writer.Cells(end, static_cast<std::uint8_t>(image[at + 1]), {&image[at], 1});
    }
    end = writer.End(end);
  }
  out.resize(static_cast<std::size_t>(end - out.data()));
  if (!WriteAll(outFd, out)) {
    Complain(errFd, "standard output", errno);
    return ExitIoError;
  }
  return 0;
}

}  // namespace kova::authoring
