#include "shell/globals.h"
#include "platform/terminal/terminal_presenter.h"
