#include "session/globals.h"
#include "index/index_file.h"
