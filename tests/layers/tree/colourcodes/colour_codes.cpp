#include "colourcodes/colour_codes.h"
#include "index/index_file.h"
