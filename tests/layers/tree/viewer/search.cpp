#include "viewer/article_viewer.h"
#include "session/globals.h"
#include "shell/command_line.h"
