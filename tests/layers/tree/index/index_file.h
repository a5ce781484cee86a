#pragma once
#include "session/globals.h"
