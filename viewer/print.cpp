#include "viewer/print.h"

namespace kova::viewer {

void PrintArticle(ViewerState&) {}

}  // namespace kova::viewer
