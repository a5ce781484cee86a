#include "viewer/article_loader.h"

#include <climits>
#include <cwchar>
#include <string>

#include "index/index_file.h"
#include "platform/cp437.h"
#include "platform/process_end.h"
#include "platform/video.h"
#include "shell/globals.h"
#include "shell/message_line.h"
#include "viewer/line_store.h"

namespace kova::viewer {

namespace {

// The name as the console can show it: code page 437 in the user's locale, and control
// bytes and glyphs the locale lacks as "?", so a crafted index cannot send escape
// sequences to the user's terminal.
std::string ConsoleName(std::string_view name) {
  std::string out;
  for (char c : name) {
    const std::uint8_t b = platform::Byte(c);
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t n = b < 0x20 || b == 0x7F
                              ? static_cast<std::size_t>(-1)
                              : std::wcrtomb(bytes, static_cast<wchar_t>(platform::Cp437ToUnicode(b)), &state);
    if (n == static_cast<std::size_t>(-1))
      out.push_back('?');
    else
      out.append(bytes, n);
  }
  return out;
}

[[noreturn]] void ArticleMissing(std::string_view name) {
  platform::ClearScreen();
  platform::WriteConsole("I cannot find the file: " + ConsoleName(name) + "\n");
  platform::WriteConsole("Please make sure it resides in the same directory as this\n");
  platform::WriteConsole("EXE file.\n");
  platform::EndProcess(5);
}

}  // namespace

void LoadArticle(ViewerState& state) {
  const platform::Text& name = index::ArticleTable[shell::ChosenArticle].FileName;
  // An empty name counts as a file that cannot be opened: the standard input is the
  // terminal, and reading an article from it would hang the viewer.
  if (name.empty() || !state.ArticleFile.Open(name)) ArticleMissing(name);

  state.LineCount = 0;
  shell::SetMessageLine(LoadingText);
  do {
    ++state.LineCount;
    LineBuffer& line = TakeLine(state.LineCount);
    line.Store(state.ArticleFile.ReadLine());
    shell::PaintMessageLine();
  } while (!state.ArticleFile.AtEnd() && state.LineCount < MaxLines);
  state.ArticleFile.Close();
}

}  // namespace kova::viewer
