/*
 * Sends each byte's Unicode glyph through wcrtomb, so the result depends on the C locale in force
 * at the call.
 */
#include "platform/console_text.h"

#include <climits>
#include <cwchar>

#include "platform/cp437.h"

namespace kova::platform {

bool AppendLocaleGlyph(std::string& out, std::uint8_t b) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  const std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(Cp437ToUnicode(b)), &state);
  if (n == static_cast<std::size_t>(-1)) return false;
  out.append(bytes, n);
  return true;
}

std::string ConsoleText(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    // Tested first, since control bytes have glyphs too: 0x1B would come out as an arrow.
    if (b < 0x20 || b == 0x7F || !AppendLocaleGlyph(out, b)) out.push_back('?');
  }
  return out;
}

}  // namespace kova::platform
