#include "session/globals.h"
#include "platform/terminal/terminal_presenter.h"
#include "authoring/text_export.h"
