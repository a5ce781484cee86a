// Arbitrary bytes as what the presenter reads while it waits for the answer to its cursor
// query, looked through whole, in two reads, and with more read after it; the answer
// found is checked against a pattern search kept here.
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/terminal/terminal_replies.h"

using kova::fuzz::Require;
using kova::platform::terminal::FindCursorReport;

namespace {

constexpr int MaxNumber = 99999;
// What a call that finds nothing must leave in row and col.
constexpr int Untouched = -1;

struct Found {
  bool found = false;
  int row = Untouched, col = Untouched;
  bool operator==(const Found&) const = default;
};

Found Find(std::string_view text) {
  Found f;
  f.found = FindCursorReport(text, f.row, f.col);
  if (!f.found) {
    Require(f.row == Untouched && f.col == Untouched, "row or col written without an answer");
  }
  return f;
}

// The first report by a regular expression: the leftmost "ESC [ digits ; digits R" with one
// to five digits each, passing over those with a zero. Reports cannot overlap (no ESC
// inside one), so the matches one after another are all there are.
Found ModelFind(std::string_view text, std::size_t& end) {
  static const std::regex Report("\x1b\\[([0-9]{1,5});([0-9]{1,5})R");
  using Iterator = std::regex_iterator<std::string_view::const_iterator>;
  for (Iterator m(text.begin(), text.end(), Report), last; m != last; ++m) {
    const int row = std::stoi((*m)[1].str()), col = std::stoi((*m)[2].str());
    if (row == 0 || col == 0) continue;
    end = static_cast<std::size_t>(m->position() + m->length());
    return {true, row, col};
  }
  end = text.size() + 1;
  return {};
}

// The result the presenter would take from `text` arriving as two reads, cut after `cut`
// bytes: the first read's answer if it has one, else that of both together.
Found InTwoReads(std::string_view text, std::size_t cut) {
  const Found first = Find(text.substr(0, cut));
  return first.found ? first : Find(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = kova::fuzz::AsText(data, size);
  const Found whole = Find(text);
  std::size_t end = 0;
  Require(whole == ModelFind(text, end), "the answer differs from the first well-formed report");

  if (whole.found) {
    Require(whole.row >= 1 && whole.row <= MaxNumber, "row outside 1..99999");
    Require(whole.col >= 1 && whole.col <= MaxNumber, "col outside 1..99999");
    // The answer is there as soon as its last byte is, and not before.
    Require(Find(text.substr(0, end)) == whole, "the answer is not found with its last byte");
    Require(!Find(text.substr(0, end - 1)).found, "an answer is found before its last byte");
    // Whatever comes after it is read after the answer was taken.
    Require(Find(std::string(text) + "\x1b[7;7R") == whole, "a later report changed the answer");
    Require(Find(std::string(text) + std::string(text)) == whole,
            "bytes read later changed the answer");
  } else {
    // A report after bytes that hold none is found, whatever those bytes left unfinished.
    Require(Find(std::string(text) + "\x1b[7;7R") == Found{true, 7, 7},
            "a report after bytes without one is not found");
  }

  // The input split in two reads at a point of its choosing.
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  Require(InTwoReads(text, cut) == whole, "two reads give another answer than the whole");
  return 0;
}
