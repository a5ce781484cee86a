// SHA-256, for the hashes a page's Content-Security-Policy names its own style and script by.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kova::authoring {

std::array<std::uint8_t, 32> Sha256(std::string_view bytes);

// "sha256-" and the digest of `bytes` in base64: a CSP source that allows exactly them.
std::string CspHash(std::string_view bytes);

}  // namespace kova::authoring
