#include "viewer/article_loader.h"

#include <cerrno>
#include <cstring>
#include <span>
#include <string>

#include "index/index_file.h"
#include "platform/console_text.h"
#include "platform/process_end.h"
#include "platform/video.h"
#include "session/session.h"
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

// Opens the article's file, for the load and for the store, which reads the lines again
// from a regular file and so keeps a descriptor of its own. An empty name counts as a file
// that cannot be opened: the standard input is the terminal, and reading an article from
// it would hang the viewer.
bool OpenArticle(ViewerState& state) {
  if (state.FileName.empty()) return false;
  const int fd = state.Files->Open(state.FileName);
  if (fd < 0) return false;
  state.Article.ReadFromFile(fd);
  state.ArticleFile.Adopt(fd);
  return true;
}

// Reads the opened file into the line store.
void ReadArticle(ViewerState& state) {
  state.LineCount = 0;
  state.CutNotice.clear();
  bool longLineCut = false;
  state.Run->Message.Set(LoadingText);
  do {
    ++state.LineCount;
    // Charged before it is read, so a full heap ends the load before this line.
    const std::span<char, MaxLineLength> room = state.Article.OpenLine(state.LineCount);
    const std::size_t length = state.ArticleFile.ReadLineInto(room);
    state.Article.CloseLine(length, state.ArticleFile.LineStart());
    longLineCut = longLineCut || state.ArticleFile.LastLineCut();
    // Only the figure changes from one line to the next.
    if (state.LineCount == 1) {
      state.Run->Message.Paint();
    } else {
      state.Run->Message.PaintFigure();
    }
  } while (!state.ArticleFile.AtEnd() && state.LineCount < MaxLines);
  const bool linesLeftOut = !state.ArticleFile.AtEnd();
  state.ArticleFile.Close();
  if (linesLeftOut && longLineCut) {
    state.CutNotice = LinesAndLongLinesCutText;
  } else if (linesLeftOut) {
    state.CutNotice = LinesCutText;
  } else if (longLineCut) {
    state.CutNotice = LongLinesCutText;
  }
}

}  // namespace

void LoadArticle(ViewerState& state) {
  if (!OpenArticle(state)) ArticleMissing(state.FileName);
  ReadArticle(state);
}

bool TryLoadArticle(ViewerState& state, std::string& why) {
  if (OpenArticle(state)) {
    ReadArticle(state);
    return true;
  }
  const int error = errno;
  if (state.FileName.empty()) {
    why = "the article has no file name";
  } else {
    const platform::LookUp look = state.Files->Look(state.FileName);
    why = "article file \"" + platform::ConsoleText(state.FileName) + "\" ";
    why += look.There() ? std::string("cannot be opened: ") + std::strerror(error)
                        : index::WhyNotThere(look.found);
  }
  return false;
}

}  // namespace kova::viewer
