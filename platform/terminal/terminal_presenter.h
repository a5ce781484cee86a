// The presenter for a real terminal: terminfo output, its own key and mouse decoding.
#pragma once

#include <memory>
#include <string>

#include "platform/presenter.h"

namespace kova::platform {

// The terminal presenter for the controlling terminal on standard input and output. Null
// when there is none or it cannot be used; `refusal` is then the whole line that tells the
// user why, for standard error ("kova: ...", ending in a line break).
std::unique_ptr<Presenter> MakeTerminalPresenter(std::string& refusal);

}  // namespace kova::platform
