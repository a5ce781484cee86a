#include "shell/program.cpp"
#include "platform/terminal/terminal_presenter.h"
