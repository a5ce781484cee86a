#include "platform/video.h"
#include "video.h"
#include <cstdint>
#include <curses.h>
