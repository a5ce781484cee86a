#include "viewer/print.h"

#include "platform/platform.h"
#include "platform/printer.h"
#include "session/message_line.h"
#include "viewer/line_store.h"

namespace kova::viewer {

void PrintArticle(ViewerState& state) {
  session::SetMessageLine("^Printing ... please wait.");
  session::PaintMessageLine();
  // Shown before the first write, which may wait on the printer.
  platform::FlushNow();
  for (std::uint16_t n = 1; n <= state.LineCount; ++n)
    platform::PrintLine(LineText(n), "PrintArticle");
  // A printer command reports how it did only once its input has ended.
  platform::EndPrintJob("PrintArticle");
}

}  // namespace kova::viewer
