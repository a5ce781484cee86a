/*
 * Reads export output back into code points and coloured glyphs, aborting through Require at the
 * first byte that breaks the format. ParseAnsiLines walks the output line by line, hands each
 * escape to SgrParams and ApplySgr to update the current Look, and decodes each glyph with
 * DecodeUtf8 before storing it with that Look. LookOfAttribute gives the expected side of the
 * comparison from the platform's own attribute mapping, so callers can compare looks directly.
 */
#include "fuzz/output_checks.h"

#include <array>

#include "fuzz/fuzz_support.h"
#include "platform/terminal/colour_map.h"

namespace kova::fuzz {

KOVA_FUZZ_CHECKER std::u32string DecodeUtf8(std::string_view bytes, const char* what) {
  std::u32string out;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    char32_t u = 0;
    // The lead byte fixes the length and gives the top bits; each later byte adds six. E2 94 80
    // starts as 2, becomes 0x94, then 0x2500. C0, C1 and F5 upwards can start no valid sequence
    // and are refused here.
    if (lead < 0x80) {
      length = 1;
      u = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      u = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      u = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      u = lead & 0x07;
    } else {
      Require(false, what);
    }
    // Checked before the continuation bytes are read, so a sequence cut off at the end is refused
    // instead of read past.
    Require(i + length <= bytes.size(), what);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      Require((next & 0xC0) == 0x80, what);
      u = u << 6 | (next & 0x3F);
    }
    // The lead byte alone doesn't rule out overlong forms of three and four bytes: E0 9F BF
    // decodes to 0x7FF, which fits in two bytes, and is refused for being below 0x800.
    const char32_t shortest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    Require(length == 1 || u >= shortest, what);
    Require(u <= 0x10FFFF && (u < 0xD800 || u > 0xDFFF), what);
    out.push_back(u);
    i += length;
  }
  return out;
}

KOVA_FUZZ_CHECKER bool IsControl(char32_t u) { return u < 0x20 || (u >= 0x7F && u < 0xA0); }

KOVA_FUZZ_CHECKER void RequirePlainText(std::string_view text, const char* what) {
  for (const char32_t u : DecodeUtf8(text, what)) Require(u == U'\n' || !IsControl(u), what);
}

KOVA_FUZZ_CHECKER Look LookOfAttribute(std::uint8_t attr) {
  // Once for every attribute: the mapping is the code under test's, not the checker's.
  static const std::array<Look, 256> looks = [] {
    std::array<Look, 256> table;
    // The counter is wider than the attribute, since a uint8_t would wrap from 255 to 0 and the
    // loop would not end.
    for (std::size_t a = 0; a < table.size(); ++a) {
      const platform::TerminalColours c =
          platform::MapAttribute(static_cast<std::uint8_t>(a), platform::ColourDepth::TwoFiftySix);
      table[a] = Look{c.foreground, c.background, c.blink};
    }
    return table;
  }();
  return looks[attr];
}

namespace {

// The parameters of one SGR, split at ';'; false when one is empty or not a number.
KOVA_FUZZ_CHECKER bool SgrParams(std::string_view params, std::vector<int>& out) {
  out.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(params.find(';', start), params.size());
    // An empty field fails, so neither "\x1b[m" nor a trailing ';' passes. At most three digits
    // are taken, which keeps the value at 999 or less and the int from overflowing.
    if (end == start || end - start > 3) return false;
    int value = 0;
    for (std::size_t i = start; i < end; ++i) {
      if (params[i] < '0' || params[i] > '9') return false;
      value = value * 10 + (params[i] - '0');
    }
    out.push_back(value);
    if (end == params.size()) return true;
    start = end + 1;
  }
}

// Parameters act in order on the look left by earlier sequences. 0;5;38;5;7 resets, sets blink,
// then makes the foreground 7; the second 5 belongs to the colour and is skipped with its number,
// so it isn't taken for blink.
KOVA_FUZZ_CHECKER void ApplySgr(const std::vector<int>& params, Look& look) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int p = params[i];
    if (p == 0) {
      look = Look{};
    } else if (p == 5) {
      look.blink = true;
    } else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5 &&
               params[i + 2] <= 255) {
      (p == 38 ? look.foreground : look.background) = params[i + 2];
      i += 2;
    } else {
      Require(false, "an SGR parameter the export does not write");
    }
  }
}

}  // namespace

KOVA_FUZZ_CHECKER std::vector<std::vector<DrawnGlyph>> ParseAnsiLines(std::string_view out) {
  std::vector<std::vector<DrawnGlyph>> lines;
  Require(out.empty() || out.back() == '\n', "the coloured output does not end with a line end");
  std::vector<int> params;
  for (std::size_t start = 0; start < out.size();) {
    // A line end is found each time, because the output was required to end with one and start is
    // still inside it.
    const std::size_t end = out.find('\n', start);
    const std::string_view line = out.substr(start, end - start);
    start = end + 1;
    std::vector<DrawnGlyph>& drawn = lines.emplace_back();
    // Starts afresh on each line, so a colour carried over from the line before doesn't count as
    // set.
    Look look;
    bool setAny = false;
    bool endsInReset = false;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b') {
        Require(line.substr(i, 2) == "\x1b[", "an escape that is not a CSI");
        const std::size_t final = line.find('m', i + 2);
        Require(final != std::string_view::npos, "a CSI that is not an SGR");
        // The search for 'm' may run past another kind of CSI, but its letters then land among the
        // parameters and fail here.
        Require(SgrParams(line.substr(i + 2, final - (i + 2)), params),
                "an SGR whose parameters are not numbers");
        ApplySgr(params, look);
        setAny = true;
        // Holds just for a lone 0; a sequence such as 0;5 resets but leaves blink on. A glyph
        // drawn afterwards clears the flag again.
        endsInReset = params.size() == 1 && params[0] == 0;
        i = final + 1;
        continue;
      }
      // One glyph, decoded on its own so that an escape cannot hide inside it.
      std::size_t next = i + 1;
      while (next < line.size() && (static_cast<unsigned char>(line[next]) & 0xC0) == 0x80) ++next;
      const std::u32string glyph = DecodeUtf8(line.substr(i, next - i), "output is not UTF-8");
      Require(glyph.size() == 1 && !IsControl(glyph[0]),
              "a control character in the coloured output");
      // A reset puts both colours back to -1, so a glyph after it needs both set again, even in
      // the same line.
      Require(look.foreground >= 0 && look.background >= 0,
              "a glyph drawn before its line set both colours");
      drawn.push_back({glyph[0], look});
      endsInReset = false;
      i = next;
    }
    Require(!setAny || endsInReset, "a line that set colours does not end with a reset");
  }
  return lines;
}

KOVA_FUZZ_CHECKER std::string WithoutSgr(std::string_view out) {
  std::string plain;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\x1b') {
      // Leaves i on the closing 'm', which the loop's own increment then steps over.
      i = out.find('m', i);
      continue;
    }
    plain.push_back(out[i]);
  }
  return plain;
}

}  // namespace kova::fuzz
