#include "index/index_file.h"
  #  include "viewer/article_viewer.h"
