// What the terminal answers to the presenter's queries, read out of the input bytes.
#pragma once

#include <string_view>

namespace kova::platform::terminal {

// The first cursor position report, "ESC [ row ; col R" with both numbers from 1, in
// `text`; anything around it (keys typed before it, other answers) is passed over. A
// number of more than five digits is no answer. `row` and `col` are written only when
// the result is true.
bool FindCursorReport(std::string_view text, int& row, int& col);

// Whether `text` holds an answer to the device attributes query, "ESC [ ?" digits and
// semicolons, then "c". Every terminal answers it, and in order after an earlier query, so
// once it is there the answers asked for before it have come or never will.
bool FindDeviceAttributes(std::string_view text);

// Whether `text` holds an answer to the progressive keyboard protocol's query, "ESC [ ?"
// digits, then "u": the terminal speaks the protocol.
bool FindKeyboardFlags(std::string_view text);

}  // namespace kova::platform::terminal
