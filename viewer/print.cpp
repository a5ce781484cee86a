#include "viewer/print.h"

#include "platform/platform.h"
#include "platform/printer.h"
#include "session/session.h"
#include "viewer/line_store.h"

namespace kova::viewer {

void PrintArticle(ViewerState& state) {
  state.Run->Message.Set("^Printing ... please wait.");
  state.Run->Message.Paint();
  // Shown before the first write, which may wait on the printer.
  platform::FlushNow();
  for (std::uint16_t n = 1; n <= state.LineCount; ++n)
    platform::PrintLine(state.Article.LineText(n), "PrintArticle");
  // A printer command reports how it did only once its input has ended.
  platform::EndPrintJob("PrintArticle");
}

}  // namespace kova::viewer
