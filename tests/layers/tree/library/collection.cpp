// A library that reaches above itself.
#include "authoring/text_export.h"
#include <archive.h>
