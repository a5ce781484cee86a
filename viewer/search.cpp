#include "viewer/search.h"

namespace kova::viewer {

void SearchArticle(ViewerState&) {}

}  // namespace kova::viewer
