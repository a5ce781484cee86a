// Which terminal description KOVA loads for a TERM, and what it says when there is none.
#include "platform/terminal/terminal_caps.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace kova::platform::terminal {
namespace {

using Names = std::vector<std::string>;

TEST(TermCandidates, FallBackToTheNearestCommonEntry) {
  const struct {
    const char* term;
    Names candidates;
  } cases[] = {
      {"", {}},
      {"xterm-256color", {"xterm-256color", "xterm"}},
      {"xterm", {"xterm"}},
      {"xterm-kitty", {"xterm-kitty", "xterm-256color", "xterm"}},
      {"xterm-ghostty", {"xterm-ghostty", "xterm-256color", "xterm"}},
      {"xterm-16color", {"xterm-16color", "xterm-256color", "xterm"}},
      {"kitty", {"kitty", "xterm-256color", "xterm"}},
      {"foot", {"foot", "xterm-256color", "xterm"}},
      {"foot-extra", {"foot-extra", "xterm-256color", "xterm"}},
      {"wezterm", {"wezterm", "xterm-256color", "xterm"}},
      {"ghostty", {"ghostty", "xterm-256color", "xterm"}},
      {"alacritty", {"alacritty", "xterm-256color", "xterm"}},
      {"alacritty-direct", {"alacritty-direct", "xterm-256color", "xterm"}},
      {"st", {"st", "xterm-256color", "xterm"}},
      {"st-256color", {"st-256color", "xterm-256color", "xterm"}},
      {"rxvt-unicode-256color", {"rxvt-unicode-256color", "xterm-256color", "xterm"}},
      {"konsole-direct", {"konsole-direct", "xterm-256color", "xterm"}},
      {"screen", {"screen", "screen-256color"}},
      {"screen.xterm-kitty", {"screen.xterm-kitty", "screen-256color", "screen"}},
      {"screen-256color-bce", {"screen-256color-bce", "screen-256color", "screen"}},
      {"tmux", {"tmux", "tmux-256color", "screen-256color", "screen"}},
      {"tmux-direct", {"tmux-direct", "tmux-256color", "tmux", "screen-256color", "screen"}},
      // Names that are no emulator's variant, and the ones that stand alone.
      {"stterm", {"stterm"}},
      {"footer", {"footer"}},
      {"screenplay", {"screenplay"}},
      {"linux", {"linux"}},
      {"vt100", {"vt100"}},
      {"dumb", {"dumb"}},
      {"nosuchterminal", {"nosuchterminal"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TermCandidates(c.term), c.candidates) << "TERM=" << c.term;
  }
}

// TERM as the test process had it, put back after each case.
class SetUpTerminalTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* term = std::getenv("TERM")) saved_ = term;
  }
  void TearDown() override {
    if (saved_.empty()) {
      ::unsetenv("TERM");
    } else {
      ::setenv("TERM", saved_.c_str(), 1);
    }
  }

 private:
  std::string saved_;
};

TEST_F(SetUpTerminalTest, LoadsAStandInOrRefusesNamingTheTerminal) {
  const struct {
    const char* term;  // null: unset
    SetUpResult result;
    int colours;  // of the entry loaded
  } cases[] = {
      {"xterm-256color", SetUpResult::Loaded, 256},
      {"xterm-nosuchvariant", SetUpResult::Loaded, 256},
      {"screen.nosuchouter", SetUpResult::Loaded, 256},
      {"linux", SetUpResult::Loaded, 8},
      {"nosuchterminal", SetUpResult::Unknown, 0},
      {"dumb", SetUpResult::NoCursorAddressing, 0},
      {"", SetUpResult::NoTerm, 0},
      {nullptr, SetUpResult::NoTerm, 0},
  };
  for (const auto& c : cases) {
    const std::string shown = c.term != nullptr ? c.term : "(unset)";
    SCOPED_TRACE("TERM=" + shown);
    if (c.term != nullptr) {
      ::setenv("TERM", c.term, 1);
    } else {
      ::unsetenv("TERM");
    }
    const SetUpResult result = SetUpTerminal(STDERR_FILENO);
    EXPECT_EQ(result, c.result);
    if (result == SetUpResult::Loaded) {
      EXPECT_NE(Cap("cup"), nullptr);
      EXPECT_EQ(Number("colors"), c.colours);
      EXPECT_EQ(RefusalText(result, shown), "");
      continue;
    }
    const std::string text = RefusalText(result, c.term != nullptr ? c.term : "");
    EXPECT_EQ(text.rfind("kova: ", 0), 0u) << text;
    EXPECT_EQ(text.back(), '\n') << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
    EXPECT_NE(text.find("TERM=xterm-256color"), std::string::npos) << text;
    if (c.term != nullptr && *c.term != '\0') {
      EXPECT_NE(text.find("TERM=" + shown), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace kova::platform::terminal
