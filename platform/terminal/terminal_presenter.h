// The presenter for a real terminal, on ncursesw.
#pragma once

#include <memory>

#include "platform/presenter.h"

namespace kova::platform {

// The terminal presenter for the controlling terminal on standard input and output;
// null when there is none.
std::unique_ptr<Presenter> MakeTerminalPresenter();

}  // namespace kova::platform
