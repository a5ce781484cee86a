/*
 * Runs the text helpers over tables of worked cases: taking the n-th word of a separated string
 * and trimming it, parsing a decimal or $-hex number, and mapping single bytes to upper case or to
 * a folded form. The word and number tables feed parameterised suites, so each row runs and is
 * reported as a test of its own. The byte mappings are looped over inside plain tests, and folding
 * is also checked as a property over all 256 bytes. No test leaves state for another.
 */
#include "platform/strings.h"

#include <gtest/gtest.h>

#include <array>

namespace kova::platform {
namespace {

struct WordCase {
  std::string text;
  // A set of single characters, not a sequence: ",;" splits "10,5" at the comma alone.
  std::string separators;
  // Counts from 1. A number past the last word gives an empty word, as for word 3 of "a;b".
  std::size_t n;
  std::string word;  // after TrimBlanks
};

void PrintTo(const WordCase& c, std::ostream* os) {
  *os << "word " << c.n << " of \"" << c.text << '"';
}

class Words : public ::testing::TestWithParam<WordCase> {};

TEST_P(Words, NthWordThenTrim) {
  const WordCase& c = GetParam();
  // A run of separators counts as one and leading ones are skipped, so word 2 of "10,,5" is "5".
  // Trimming comes after the cut: word 2 of " 10 , 5 " is " 5 ", then "5".
  EXPECT_EQ(TrimBlanks(NthWord(c.n, c.text, c.separators)), c.word)
      << "word " << c.n << " of \"" << c.text << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Separators, Words,
    ::testing::Values(WordCase{"10,5", ",;", 1, "10"}, WordCase{"10,5", ",;", 2, "5"},
                      WordCase{"10,,5", ",;", 2, "5"}, WordCase{";Letters", ";", 1, "Letters"},
                      WordCase{"a;b", ";", 3, ""}, WordCase{"", ";", 1, ""},
                      WordCase{";;;", ";", 1, ""}, WordCase{" 10 , 5 ", ",;", 2, "5"},
                      WordCase{"Contents, part one", ",;", 1, "Contents"},
                      WordCase{"Hello, reader; more", ";", 1, "Hello, reader"},
                      WordCase{"EDITOR.TXT ; From the editor ", ";", 2, "From the editor"},
                      WordCase{"\t\x01 in side \x1F\x20", ";", 1, "in side"},
                      WordCase{"a\x21;b", ";", 1, "a\x21"}));

struct NumberCase {
  std::string word;
  // Position of the offending character, counted from 1: "12x" fails at 3. Input that ends too
  // early fails one past its end, so "" gives 1 and "-$" gives 3.
  std::size_t failedAt;  // 0: parsed
  std::int32_t value;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.word << '"'; }

class Numbers : public ::testing::TestWithParam<NumberCase> {};

// Hex digits fill a 32-bit pattern, so $FFFFFFFF is -1. A ninth hex digit fails even when all are
// zero: "-$000000000" stops at 11, counting the sign and the dollar.
TEST_P(Numbers, ParseNumber) {
  const NumberCase& c = GetParam();
  // A marker value: after a failed parse it must still be there, which shows that failure leaves
  // the caller's variable alone.
  std::int32_t value = 12345;
  EXPECT_EQ(ParseNumber(c.word, value), c.failedAt) << '"' << c.word << '"';
  EXPECT_EQ(value, c.failedAt == 0 ? c.value : 12345) << '"' << c.word << '"';
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Words, Numbers,
    ::testing::Values(
        NumberCase{"20", 0, 20}, NumberCase{"$14", 0, 20}, NumberCase{"-3", 0, -3},
        NumberCase{"+7", 0, 7}, NumberCase{"$fF", 0, 255}, NumberCase{"-$14", 0, -20},
        NumberCase{"70000", 0, 70000}, NumberCase{"007", 0, 7},
        NumberCase{"2147483647", 0, 2147483647},
        NumberCase{"-2147483648", 0, -2147483647 - 1},
        NumberCase{"$FFFFFFFF", 0, -1}, NumberCase{"$80000000", 0, -2147483647 - 1},
        NumberCase{"", 1, 0}, NumberCase{"abc", 1, 0}, NumberCase{"12x", 3, 0},
        NumberCase{"1 2", 2, 0}, NumberCase{"+", 2, 0}, NumberCase{"-", 2, 0},
        NumberCase{"$", 2, 0}, NumberCase{"-$", 3, 0}, NumberCase{"$G", 2, 0},
        NumberCase{"$1G", 3, 0}, NumberCase{"--1", 2, 0}, NumberCase{"1-", 2, 0},
        // Out of range: the first digit that no longer fits.
        NumberCase{"2147483648", 10, 0}, NumberCase{"-2147483649", 11, 0},
        NumberCase{"99999999999999999999", 10, 0}, NumberCase{"$123456789", 10, 0},
        NumberCase{"-$000000000", 11, 0}));
// clang-format on

TEST(UpperCase, LettersAndCodePageLetters) {
  struct {
    std::uint8_t in, out;
  } cases[] = {{'a', 'A'},   {'z', 'Z'},  {'A', 'A'},   {'{', '{'},   {'@', '@'},   {0x81, 0x9A},
               {0x82, 0x90}, {0x83, 'A'}, {0x84, 0x8E}, {0x85, 'A'},  {0x86, 0x8F}, {0x87, 0x80},
               {0x88, 'E'},  {0x89, 'E'}, {0x8A, 'E'},  {0x8B, 'I'},  {0x8C, 'I'},  {0x8D, 'I'},
               {0x91, 0x92}, {0x93, 'O'}, {0x94, 0x99}, {0x95, 'O'},  {0x96, 'U'},  {0x97, 'U'},
               {0x98, 'Y'},  {0xA0, 'A'}, {0xA1, 'I'},  {0xA2, 'O'},  {0xA3, 'U'},  {0xA4, 0xA5},
               {0xA6, 'A'},  {0xA7, 'O'}, {0x80, 0x80}, {0x9A, 0x9A}, {0xE1, 0xE1}, {0xFF, 0xFF},
               {0, 0}};
  // The cast prints the byte as a number; a std::uint8_t would be streamed as a raw character.
  for (auto c : cases) EXPECT_EQ(UpperCase(c.in), c.out) << int(c.in);
}

TEST(FoldCase, PairsFoldToOneFormAndNothingElseMoves) {
  // Both cases of each pair, the bytes around the ASCII letters, and accented letters whose
  // capital the code page lacks (UpperCase gives them a plain one; folding must not).
  struct {
    std::uint8_t in, out;
  } cases[] = {{'a', 'a'},   {'A', 'a'},   {'z', 'z'},   {'Z', 'z'},   {'@', '@'},   {'[', '['},
               {'`', '`'},   {'{', '{'},   {'0', '0'},   {0x87, 0x87}, {0x80, 0x87}, {0x81, 0x81},
               {0x9A, 0x81}, {0x82, 0x82}, {0x90, 0x82}, {0x84, 0x84}, {0x8E, 0x84}, {0x86, 0x86},
               {0x8F, 0x86}, {0x91, 0x91}, {0x92, 0x91}, {0x94, 0x94}, {0x99, 0x94}, {0xA4, 0xA4},
               {0xA5, 0xA4}, {0x83, 0x83}, {0x85, 0x85}, {0x8A, 0x8A}, {0xA0, 0xA0}, {0x98, 0x98},
               {0xE1, 0xE1}, {0xFF, 0xFF}, {0x00, 0x00}};
  for (auto c : cases) EXPECT_EQ(FoldCase(c.in), c.out) << int(c.in);
}

TEST(FoldCase, EachFormHasAtMostTwoBytesAndIsItsOwnForm) {
  // The library search looks for the first byte of a text by its two cases only.
  std::array<int, 256> folding{};
  // The counter is wider than a byte, since a std::uint8_t would wrap to 0 and never reach 256.
  for (unsigned b = 0; b < 256; ++b) {
    const std::uint8_t form = FoldCase(static_cast<std::uint8_t>(b));
    // Folding twice must equal folding once, so a folded byte can be compared with another folded
    // byte.
    EXPECT_EQ(FoldCase(form), form) << b;
    ++folding[form];
  }
  for (unsigned form = 0; form < 256; ++form) EXPECT_LE(folding[form], 2) << form;
}

}  // namespace
}  // namespace kova::platform
