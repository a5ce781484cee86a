#include "platform/video.h"
#include "platform/terminal/terminal_presenter.h"
