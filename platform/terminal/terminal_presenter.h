// The presenter for a real terminal: terminfo output, its own key and mouse decoding.
#pragma once

#include <memory>
#include <string>

#include "platform/presenter.h"

namespace kova::platform {

// The terminal presenter for the controlling terminal on standard input and output. Null
// when there is none or it cannot be used; `refusal` is then the whole line that tells the
// user why, for standard error ("kova: ...", ending in a line break). With `ice`, bit 7 of an
// attribute shows as a bright background instead of blinking.
std::unique_ptr<Presenter> MakeTerminalPresenter(std::string& refusal, bool ice = false);

}  // namespace kova::platform
