#pragma once
#include "shell/globals.h"
