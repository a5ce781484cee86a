#pragma once
#define NCURSES_NOMACROS
#include <curses.h>
#include "platform/video.h"
