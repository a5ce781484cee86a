#include "viewer/print.h"

#include <string>

#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "platform/text.h"
#include "session/session.h"
#include "viewer/line_store.h"

namespace kova::viewer {

namespace {

// The glyphs the screen shows for `bytes`, in UTF-8.
std::string Glyphs(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) platform::AppendGlyphUtf8(text, platform::Byte(c));
  return text;
}

}  // namespace

void PrintArticle(ViewerState& state) {
  state.Run->Message.Set("^Printing ... please wait.");
  state.Run->Message.Paint();
  // Shown before the first write, which may wait on the printer.
  platform::FlushNow();
  // The file under the name the issue holds it by, which a command can open.
  const std::string title = Glyphs(state.Title);
  const platform::LookUp found = state.Files->Look(state.FileName);
  const platform::PrintJob job{.title = title,
                               .article = found.There() ? found.name : state.FileName,
                               .issue = state.IssueName};
  for (std::uint16_t n = 1; n <= state.LineCount; ++n)
    platform::PrintLine(state.Article.LineText(n), "PrintArticle", job);
  // A printer command reports how it did only once its input has ended.
  platform::EndPrintJob("PrintArticle");
}

}  // namespace kova::viewer
