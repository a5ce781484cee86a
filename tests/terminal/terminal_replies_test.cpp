#include "platform/terminal/terminal_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kova::platform::terminal {
namespace {

using namespace std::literals;

// What the presenter reads while it waits for the answer to its cursor query: the answer,
// with or without keys typed around it. `answer` is the report that must be taken, as it
// stands in `text` (its first occurrence there), or empty when none may be.
struct ReportCase {
  const char* name;
  std::string_view text;
  std::string_view answer;
  int row, col;
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

// An ESC is followed by "[" or the end of a literal, never by a character that would run
// on into its hex escape.
// clang-format off
const ReportCase ReportCases[] = {
    {"Plain", "\x1b[12;40R", "\x1b[12;40R", 12, 40},
    {"TopLeft", "\x1b[1;1R", "\x1b[1;1R", 1, 1},
    {"FiveDigits", "\x1b[99999;99999R", "\x1b[99999;99999R", 99999, 99999},
    {"LeadingZeros", "\x1b[007;08R", "\x1b[007;08R", 7, 8},
    // Keys typed before the answer, among them sequences that start like one.
    {"LetterBefore", "x\x1b[3;4R", "\x1b[3;4R", 3, 4},
    {"ArrowBefore", "\x1b[A\x1b[3;4R", "\x1b[3;4R", 3, 4},
    {"CtrlArrowBefore", "\x1b[1;5A\x1b[3;4R", "\x1b[3;4R", 3, 4},
    {"FunctionKeyBefore", "\x1b[15~\x1b[3;4R", "\x1b[3;4R", 3, 4},
    {"LoneEscBefore", "\x1b\x1b[3;4R", "\x1b[3;4R", 3, 4},
    {"CsiThenLetterBefore", "\x1b[x\x1b[3;4R", "\x1b[3;4R", 3, 4},
    {"CsiCutShortByAnswer", "\x1b[\x1b[3;4R", "\x1b[3;4R", 3, 4},
    {"HalfReportCutShort", "\x1b[7;\x1b[3;4R", "\x1b[3;4R", 3, 4},
    {"ManyKeysBefore", "ab\x1b[B\x1b[B\x1b[5~\x1bOP\x1b[2;3;4R\x1b[3;4R", "\x1b[3;4R", 3, 4},
    {"OverLongBefore", "\x1b[123456;4R\x1b[3;4R", "\x1b[3;4R", 3, 4},
    {"ZeroBefore", "\x1b[0;4R\x1b[3;4R", "\x1b[3;4R", 3, 4},
    // Around the answer.
    {"TwoAnswersFirstWins", "\x1b[3;4R\x1b[5;6R", "\x1b[3;4R", 3, 4},
    {"GarbageAround", "abc\r\n\x1b[3;4Rdef\x1b[B", "\x1b[3;4R", 3, 4},
    {"NulBytesAround", "\0\0\x1b[3;4R\0"sv, "\x1b[3;4R", 3, 4},
    {"HighBytesAround", "\xc3\xa9\x9b\x1b[3;4R\xff", "\x1b[3;4R", 3, 4},
    // No answer.
    {"Empty", "", "", 0, 0},
    {"KeysOnly", "q\x1b[A\x1b", "", 0, 0},
    {"CsiOnly", "\x1b[", "", 0, 0},
    {"RowOnly", "\x1b[3", "", 0, 0},
    {"MissingCol", "\x1b[3;R", "", 0, 0},
    {"MissingRow", "\x1b[;4R", "", 0, 0},
    {"MissingSemicolon", "\x1b[34R", "", 0, 0},
    {"MissingFinal", "\x1b[3;4", "", 0, 0},
    {"ZeroRow", "\x1b[0;4R", "", 0, 0},
    {"ZeroCol", "\x1b[3;0R", "", 0, 0},
    {"ZerosRow", "\x1b[00;4R", "", 0, 0},
    {"SixDigitRow", "\x1b[123456;4R", "", 0, 0},
    {"SixDigitCol", "\x1b[3;123456R", "", 0, 0},
    {"RowPastInt", "\x1b[4294967299;4R", "", 0, 0},
    {"ColPastInt", "\x1b[3;99999999999999999999R", "", 0, 0},
    {"NegativeRow", "\x1b[-3;4R", "", 0, 0},
    {"NegativeCol", "\x1b[3;-4R", "", 0, 0},
    {"PlusSign", "\x1b[+3;4R", "", 0, 0},
    {"BlankInside", "\x1b[3 ;4R", "", 0, 0},
    {"ThreeNumbers", "\x1b[3;4;5R", "", 0, 0},
    {"PrivateMarker", "\x1b[?3;4R", "", 0, 0},
    {"LowerCaseFinal", "\x1b[3;4r", "", 0, 0},
    {"CursorMoveFinal", "\x1b[3;4H", "", 0, 0},
    {"TildeFinal", "\x1b[3;4~", "", 0, 0},
    {"NoBracket", "\x1b" "3;4R", "", 0, 0},
    {"BracketWithoutEsc", "[3;4R", "", 0, 0},
    {"EscNotRightBeforeBracket", "\x1b [3;4R", "", 0, 0},
};
// clang-format on

// Values FindCursorReport must leave alone when it finds nothing.
constexpr int UntouchedRow = -7, UntouchedCol = -9;

class CursorReport : public ::testing::TestWithParam<ReportCase> {
 protected:
  // One call, as the presenter makes it after a read; `row` and `col` start untouched.
  bool Find(std::string_view text) {
    row_ = UntouchedRow;
    col_ = UntouchedCol;
    return FindCursorReport(text, row_, col_);
  }

  void ExpectResult(bool found) {
    const ReportCase& c = GetParam();
    if (c.answer.empty()) {
      EXPECT_FALSE(found);
    } else {
      ASSERT_TRUE(found);
      EXPECT_EQ(row_, c.row);
      EXPECT_EQ(col_, c.col);
    }
    if (!found) {
      EXPECT_EQ(row_, UntouchedRow) << "row written without an answer";
      EXPECT_EQ(col_, UntouchedCol) << "col written without an answer";
    }
  }

  int row_ = 0, col_ = 0;
};

TEST_P(CursorReport, WholeInput) { ExpectResult(Find(GetParam().text)); }

// The presenter appends each read to what it has and looks again: every prefix short of
// the answer's last byte finds nothing, every longer one the same answer.
TEST_P(CursorReport, GrowingPrefixes) {
  const ReportCase& c = GetParam();
  std::size_t answerEnd = c.text.size() + 1;
  if (!c.answer.empty()) {
    const std::size_t at = c.text.find(c.answer);
    ASSERT_NE(at, std::string_view::npos) << "the case's answer is not in its text";
    answerEnd = at + c.answer.size();
  }
  for (std::size_t n = 0; n <= c.text.size(); ++n) {
    const std::string_view prefix = c.text.substr(0, n);
    SCOPED_TRACE("the first " + std::to_string(n) + " bytes");
    const bool found = Find(prefix);
    if (n < answerEnd) {
      EXPECT_FALSE(found);
      EXPECT_EQ(row_, UntouchedRow);
      EXPECT_EQ(col_, UntouchedCol);
    } else {
      ExpectResult(found);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Replies, CursorReport, ::testing::ValuesIn(ReportCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The device attributes answer ends the wait for the answers asked for before it.
TEST(DeviceAttributes, FoundOnlyWhenWholeAndAfterWhateverCameFirst) {
  const struct {
    std::string_view text;
    bool found;
  } cases[] = {
      {"\x1b[?62;22c", true},
      {"\x1b[?1;2c", true},
      {"\x1b[?6c", true},
      {"\x1b[12;40R\x1b[?64;1;9c", true},  // after the cursor report, as asked
      {"x\x1b[A\x1b[?1;2c", true},         // keys typed before it
      {"\x1b[?1;2", false},                // cut short
      {"\x1b[?c", false},                  // no attributes
      {"\x1b[1;2c", false},                // no "?": not an answer
      {"\x1b[?1;2R", false},
      {"\x1b[?1x2c", false},
      {"\x1b[?1;\x1b[?2c", true},  // a cut-short one, then a whole one
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindDeviceAttributes(c.text), c.found)
        << ::testing::PrintToString(std::string(c.text));
  }
}

// The keyboard protocol's answer tells that the terminal speaks it; the attributes answer
// that comes after it from every terminal is no such answer.
TEST(KeyboardFlags, FoundOnlyWhenWholeAndNotTakenForTheAttributes) {
  const struct {
    std::string_view text;
    bool flags, attributes;
  } cases[] = {
      {"\x1b[?0u", true, false},
      {"\x1b[?31u", true, false},
      {"\x1b[12;40R\x1b[?1u\x1b[?62;22c", true, true},  // in the order asked
      {"\x1b[12;40R\x1b[?62;22c", false, true},         // a terminal without it
      {"\x1b[?1", false, false},                        // cut short
      {"\x1b[?u", false, false},                        // no flags
      {"\x1b[1u", false, false},                        // no "?": a key
      {"\x1b[?1;2u", false, false},
      {"\x1b[?1\x1b[?0u", true, false},  // a cut-short one, then a whole one
  };
  for (const auto& c : cases) {
    const std::string shown = ::testing::PrintToString(std::string(c.text));
    EXPECT_EQ(FindKeyboardFlags(c.text), c.flags) << shown;
    EXPECT_EQ(FindDeviceAttributes(c.text), c.attributes) << shown;
  }
}

}  // namespace
}  // namespace kova::platform::terminal
