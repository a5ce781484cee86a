#include "viewer/article_viewer.h"
#include "platform/terminal/terminal_presenter.h"
