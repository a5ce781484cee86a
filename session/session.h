// What a run carries from the menu to the viewer and back, handed down to both.
#pragma once

#include "session/message_line.h"

namespace kova::session {

// A fresh Session is the run as the process starts it.
struct Session {
  // The one row through which the program speaks to the user.
  MessageLine Message;
};

}  // namespace kova::session
