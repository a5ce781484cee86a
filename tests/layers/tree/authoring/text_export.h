#pragma once
#include "viewer/article_viewer.h"
#include "platform/terminal/colour_map.h"
