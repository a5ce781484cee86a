#include "shell/globals.h"
#include "index/index_file.h"
