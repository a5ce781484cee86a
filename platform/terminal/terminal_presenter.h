// The presenter for a real terminal: terminfo output, its own key and mouse decoding.
#pragma once

#include <memory>

#include "platform/presenter.h"

namespace kova::platform {

// The terminal presenter for the controlling terminal on standard input and output;
// null when there is none.
std::unique_ptr<Presenter> MakeTerminalPresenter();

}  // namespace kova::platform
