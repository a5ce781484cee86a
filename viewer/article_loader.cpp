#include "viewer/article_loader.h"

#include <string>

#include "index/index_file.h"
#include "platform/console_text.h"
#include "platform/process_end.h"
#include "platform/video.h"
#include "shell/globals.h"
#include "shell/message_line.h"
#include "viewer/line_store.h"

namespace kova::viewer {

namespace {

[[noreturn]] void ArticleMissing(std::string_view name) {
  platform::ClearScreen();
  platform::WriteConsole("I cannot find the file: " + platform::ConsoleText(name) + "\n");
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
