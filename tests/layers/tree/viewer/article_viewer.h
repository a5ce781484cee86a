#pragma once
#include "index/index_file.h"
#include "colourcodes/colour_codes.h"
