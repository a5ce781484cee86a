#include <string_view>
#include <term.h>
