#include "platform/terminal/param_cap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/terminal/terminal_caps.h"

namespace kova::platform::terminal {
namespace {

struct TermCase {
  const char* term;
  bool plainMoves;  // cup, hpa, vpa and ech in the plain form, filled in with no interpreter
};
void PrintTo(const TermCase& c, std::ostream* os) { *os << c.term; }

class ParamCapUnderTerminalType : public ::testing::TestWithParam<TermCase> {
 protected:
  void SetUp() override {
    ::setenv("TERM", GetParam().term, 1);
    ASSERT_TRUE(terminal::SetUp(STDERR_FILENO)) << GetParam().term;
    caps_ = ReadTermCaps();
  }
  TermCaps caps_;
};

// Whether filled in here or by the interpreter, every capability the writer fills in gives
// what the description's interpreter gives, over the values a screen takes.
TEST_P(ParamCapUnderTerminalType, FillsInAsTheDescription) {
  const struct {
    const char* name;
    const char* cap;
    int params;
  } used[] = {{"cup", caps_.cup, 2}, {"hpa", caps_.hpa, 1},   {"vpa", caps_.vpa, 1},
              {"ech", caps_.ech, 1}, {"indn", caps_.indn, 1}, {"rin", caps_.rin, 1}};
  for (const auto& u : used) {
    ParamCap cap;
    cap.Reset(u.cap, u.params);
    EXPECT_EQ(cap.Has(), u.cap != nullptr) << u.name;
    for (const int p1 : {0, 1, 8, 9, 10, 99, 100, 511}) {
      for (const int p2 : {0, 9, 79, 99, 511}) {
        std::string expected, filled;
        Append(expected, u.params == 1 ? Param(u.cap, p1) : Param(u.cap, p1, p2));
        cap.Append(filled, p1, p2);
        ASSERT_EQ(filled, expected) << u.name << " " << p1 << ", " << p2;
        ASSERT_EQ(cap.Length(p1, p2), expected.size()) << u.name << " " << p1 << ", " << p2;
      }
    }
  }
  if (GetParam().plainMoves) {
    for (const auto& u : used) {
      if (u.cap == nullptr || std::string(u.name) == "indn" || std::string(u.name) == "rin")
        continue;
      ParamCap cap;
      cap.Reset(u.cap, u.params);
      EXPECT_TRUE(cap.Plain()) << u.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Real, ParamCapUnderTerminalType,
                         ::testing::Values(TermCase{"xterm-256color", true},
                                           TermCase{"tmux-256color", true},
                                           TermCase{"screen", false}, TermCase{"linux", false},
                                           TermCase{"vt100", false}, TermCase{"ansi", false},
                                           TermCase{"rxvt-unicode", false}),
                         [](const auto& instance) {
                           std::string name = instance.param.term;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

// A form the plain one only looks like is left to the interpreter: another number than the
// one given, padding, or a single parameter where two are given.
TEST(ParamCap, LookalikesAreNotPlain) {
  ::setenv("TERM", "xterm-256color", 1);
  ASSERT_TRUE(terminal::SetUp(STDERR_FILENO));
  const struct {
    const char* cap;
    int params;
  } cases[] = {
      {"\x1b[%p1%{2}%*%dH", 1},                 // twice the number
      {"\x1b[%i%p1%d;%p2%dH$<5>", 2},           // padding
      {"\x1b[%p1%dX%p1%d", 1},                  // more after the final byte
      {"\x1b[%p2%d;%p1%dH", 2},                 // the numbers the other way round
      {"\x1b[%?%p1%{100}%<%t%p1%d%e99%;X", 1},  // the same up to a bound
  };
  for (const auto& c : cases) {
    ParamCap cap;
    cap.Reset(c.cap, c.params);
    EXPECT_FALSE(cap.Plain()) << ::testing::PrintToString(std::string(c.cap));
  }
}

}  // namespace
}  // namespace kova::platform::terminal
