#include "index/index_file.h"
#include "shell/command_line.h"
