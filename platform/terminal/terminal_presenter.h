// The presenter for a real terminal: terminfo output, its own key and mouse decoding.
#pragma once

#include <memory>
#include <string>

#include "platform/presenter.h"

namespace kova::platform {

// The terminal presenter for the controlling terminal on standard input and output; null
// when there is none, `refusal` then the line (with its end) to show on standard error.
std::unique_ptr<Presenter> MakeTerminalPresenter(std::string& refusal);

}  // namespace kova::platform
