// What the fuzz targets share: a failed property aborts (libFuzzer reports it with the
// input), and the process end is turned into an exception so that a defined exit of the
// code under test hands control back to the target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kova::fuzz {

// Thrown by the process-end hook in place of ending the process.
struct ProcessEnded {
  int code;
};

// Aborts with `what` when `ok` is false.
void Require(bool ok, const char* what);

// Brings the platform up once on a headless presenter and installs the throwing
// process-end hook. Call from LLVMFuzzerInitialize, before libFuzzer sets its own signal
// handlers, so that its crash reports are not taken over by the platform's.
void StartHeadlessPlatform();

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace kova::fuzz
