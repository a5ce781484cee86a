#include "viewer/article_viewer.h"
#include "authoring/text_export.h"
