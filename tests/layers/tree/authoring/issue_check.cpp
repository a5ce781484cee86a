#include "authoring/text_export.h"
#include "platform/terminal/terminal_presenter.h"
