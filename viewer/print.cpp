#include "viewer/print.h"

#include "platform/platform.h"
#include "platform/printer.h"
#include "shell/message_line.h"

namespace kova::viewer {

void PrintArticle(ViewerState& state) {
  shell::SetMessageLine("^Printing ... please wait.");
  shell::PaintMessageLine();
  // Shown before the first write, which may wait on the printer.
  platform::FlushNow();
  for (std::uint16_t n = 1; n <= state.LineCount; ++n)
    platform::PrintLine(state.Article.LineText(n), "PrintArticle");
  // A printer command reports how it did only once its input has ended.
  platform::EndPrintJob("PrintArticle");
}

}  // namespace kova::viewer
