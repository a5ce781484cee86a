// NthWord, TrimBlanks and ParseNumber on arbitrary text and separator sets.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/strings.h"

using kova::fuzz::Require;
namespace pf = kova::platform;

namespace {

constexpr std::string_view NumberChars = "+-$0123456789abcdefABCDEF";
constexpr std::string_view Digits = "0123456789";
constexpr std::string_view HexDigits = "0123456789abcdefABCDEF";

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Offset of `part` within `whole`; `part` must point into it.
std::size_t OffsetIn(std::string_view part, std::string_view whole) {
  Require(part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size(),
          "result is not a substring of its argument");
  return static_cast<std::size_t>(part.data() - whole.data());
}

void CheckTrim(std::string_view word) {
  std::string_view trimmed = pf::TrimBlanks(word);
  if (trimmed.empty()) {
    for (char c : word) Require(IsBlank(c), "trimmed to empty but a non-blank was there");
    return;
  }
  std::size_t at = OffsetIn(trimmed, word);
  Require(!IsBlank(trimmed.front()) && !IsBlank(trimmed.back()), "trimmed word has a blank end");
  for (char c : word.substr(0, at)) Require(IsBlank(c), "trim took a non-blank at the front");
  for (char c : word.substr(at + trimmed.size()))
    Require(IsBlank(c), "trim took a non-blank at the back");
}

// The word's sign, then what follows it.
std::string_view Unsigned(std::string_view word) {
  return !word.empty() && (word[0] == '+' || word[0] == '-') ? word.substr(1) : word;
}

bool IsDecimalForm(std::string_view word) {
  std::string_view rest = Unsigned(word);
  return !rest.empty() && rest.find_first_not_of(Digits) == std::string_view::npos;
}

bool IsHexForm(std::string_view word) {
  std::string_view rest = Unsigned(word);
  return rest.size() >= 2 && rest.size() <= 9 && rest[0] == '$' &&
         rest.substr(1).find_first_not_of(HexDigits) == std::string_view::npos;
}

void CheckNumber(std::string_view word) {
  constexpr std::int32_t Untouched = 0x5EED1234;
  std::int32_t value = Untouched;
  std::size_t failedAt = pf::ParseNumber(word, value);
  const std::string copy(word);

  if (failedAt != 0) {
    Require(value == Untouched, "a failed parse changed the value");
    Require(failedAt <= word.size() + 1, "failure position past the end");
    Require(word.substr(0, failedAt - 1).find_first_not_of(NumberChars) == std::string_view::npos,
            "failure position is behind a character that is no part of a number");
    if (IsDecimalForm(word)) {
      // Only an out-of-range value fails a decimal word, and it points at a digit or the end.
      errno = 0;
      long long wide = std::strtoll(copy.c_str(), nullptr, 10);
      Require(errno == ERANGE || wide < INT32_MIN || wide > INT32_MAX,
              "an in-range decimal failed");
      Require(
          failedAt == word.size() + 1 || Digits.find(word[failedAt - 1]) != std::string_view::npos,
          "an out-of-range decimal fails on no digit");
    }
    Require(!IsHexForm(word), "a well-formed hex word failed");
    return;
  }

  Require(IsDecimalForm(word) || IsHexForm(word), "a malformed word parsed");
  if (IsDecimalForm(word)) {
    errno = 0;
    long long wide = std::strtoll(copy.c_str(), nullptr, 10);
    Require(errno == 0 && wide == value, "decimal value differs from its digits");
  } else {
    std::string_view rest = Unsigned(word);
    auto magnitude =
        static_cast<std::uint32_t>(std::strtoull(std::string(rest.substr(1)).c_str(), nullptr, 16));
    std::uint32_t expected = word[0] == '-' ? 0u - magnitude : magnitude;
    Require(static_cast<std::uint32_t>(value) == expected, "hex value differs from its digits");
  }
  // The value written back in decimal reads the same.
  std::int32_t again = Untouched;
  Require(pf::ParseNumber(std::to_string(value), again) == 0 && again == value,
          "a parsed value does not re-read equal");
}

struct Span {
  std::size_t at, size;
};

// The words of `text` by a plain walk: each a maximal run of characters that are no
// separators, in order.
std::vector<Span> ReferenceWords(std::string_view text, std::string_view separators) {
  bool isSeparator[256] = {};
  for (char c : separators) isSeparator[pf::Byte(c)] = true;
  std::vector<Span> words;
  for (std::size_t pos = 0; pos < text.size();) {
    if (isSeparator[pf::Byte(text[pos])]) {
      ++pos;
      continue;
    }
    const std::size_t at = pos;
    while (pos < text.size() && !isSeparator[pf::Byte(text[pos])]) ++pos;
    words.push_back({at, pos - at});
  }
  return words;
}

void RequireWord(std::string_view word, std::string_view text, Span expected, const char* what) {
  Require(!word.empty(), what);
  Require(OffsetIn(word, text) == expected.at && word.size() == expected.size,
          "a word is not the run of non-separators it should be");
}

// NthWord scans from the start of its text, so asking the whole text for every n would
// cost the square of its length. Every word is still asked for: word k (1 to 4, turn
// about) of the text that starts right after word i-k, which counts past separators and
// words as the whole text would and keeps the walk linear. The whole text is asked for
// its first words, its last ones, one of the input's choosing and the two past the end.
void CheckWords(std::string_view text, std::string_view separators, std::size_t chosen) {
  const std::vector<Span> words = ReferenceWords(text, separators);
  const std::size_t count = words.size();
  Require(count <= text.size(), "more words than characters");
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t k = std::min<std::size_t>(1 + i % 4, i + 1);
    const std::size_t from = i + 1 == k ? 0 : words[i - k].at + words[i - k].size;
    const std::string_view rest = text.substr(from);
    const std::string_view word = pf::NthWord(k, rest, separators);
    RequireWord(word, text, words[i], "a word of the text came back empty");
    CheckTrim(word);
    CheckNumber(pf::TrimBlanks(word));
  }
  const std::size_t asked[] = {1, 2, 3, count - 1, count, 1 + chosen % (count + 1)};
  for (const std::size_t n : asked) {
    if (n == 0 || n > count) continue;
    RequireWord(pf::NthWord(n, text, separators), text, words[n - 1],
                "a word of the whole text came back empty");
  }
  Require(pf::NthWord(count + 1, text, separators).empty(),
          "word is not empty but only separators are left");
  Require(pf::NthWord(count + 2, text, separators).empty(), "a word after an empty word");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kova::fuzz::StartHeadlessPlatform();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  // Mostly the loader's own two sets, sometimes one of the input's making.
  std::string separators;
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0: separators = pf::CommaSemicolonSet; break;
    case 1: separators = pf::SemicolonSet; break;
    default:
      separators = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(0, 4));
      break;
  }
  const std::string text = input.ConsumeRemainingBytesAsString();
  const std::size_t chosen = text.empty() ? 0 : pf::Byte(text.back());
  try {
    CheckWords(text, separators, chosen);
    CheckTrim(text);
    CheckNumber(text);
  } catch (const kova::fuzz::ProcessEnded&) {
    Require(false, "a string routine ended the process");
  }
  return 0;
}
