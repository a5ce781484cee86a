// Which terminal description KOVA loads for a TERM, what it says when there is none, and the
// capabilities it reads from it.
#include "platform/terminal/terminal_caps.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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
      const TermCaps caps = ReadTermCaps();
      EXPECT_NE(caps.cup, nullptr);
      EXPECT_EQ(caps.colors, c.colours);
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

// The string members of the table and the capabilities they must be read from, written here
// a second time so that a member filled from another name shows.
// clang-format off
const struct {
  const char* name;
  const char* TermCaps::*member;
} StringMembers[] = {
    {"cup", &TermCaps::cup},     {"hpa", &TermCaps::hpa},     {"vpa", &TermCaps::vpa},
    {"cr", &TermCaps::cr},       {"cud1", &TermCaps::cud1},   {"cuu1", &TermCaps::cuu1},
    {"sc", &TermCaps::sc},       {"rc", &TermCaps::rc},       {"u7", &TermCaps::u7},
    {"csr", &TermCaps::csr},     {"ind", &TermCaps::ind},     {"indn", &TermCaps::indn},
    {"ri", &TermCaps::ri},       {"rin", &TermCaps::rin},     {"clear", &TermCaps::clear},
    {"ed", &TermCaps::ed},       {"el", &TermCaps::el},       {"ech", &TermCaps::ech},
    {"sgr0", &TermCaps::sgr0},   {"bold", &TermCaps::bold},   {"blink", &TermCaps::blink},
    {"rev", &TermCaps::rev},     {"dim", &TermCaps::dim},     {"smul", &TermCaps::smul},
    {"setaf", &TermCaps::setaf}, {"setab", &TermCaps::setab}, {"acsc", &TermCaps::acsc},
    {"smacs", &TermCaps::smacs}, {"rmacs", &TermCaps::rmacs}, {"enacs", &TermCaps::enacs},
    {"civis", &TermCaps::civis}, {"cnorm", &TermCaps::cnorm}, {"cvvis", &TermCaps::cvvis},
    {"smcup", &TermCaps::smcup}, {"rmcup", &TermCaps::rmcup}, {"smkx", &TermCaps::smkx},
    {"rmkx", &TermCaps::rmkx},   {"kmous", &TermCaps::kmous}, {"bel", &TermCaps::bel},
};
// clang-format on

// What the entries below give a capability: ESC, then its name in angle brackets.
std::string Spelt(const char* name) { return "\x1b<" + std::string(name) + ">"; }

// An entry compiled into a private database and loaded, on a window of 31 x 97 (the library
// takes the window's size for lines and cols, from LINES and COLUMNS where they are set);
// the environment put back after.
class CompiledEntry : public testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/kova-terminfo-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
    for (Saved& v : saved_) {
      if (const char* value = std::getenv(v.name)) v.value = value;
    }
  }
  void TearDown() override {
    for (const Saved& v : saved_) {
      if (v.value) {
        ::setenv(v.name, v.value->c_str(), 1);
      } else {
        ::unsetenv(v.name);
      }
    }
    std::filesystem::remove_all(dir_);
  }
  // Compiles "kova-caps" with the capabilities `body` (terminfo source) and loads it.
  testing::AssertionResult Load(const std::string& body) {
    const std::filesystem::path source = dir_ / "kova-caps.src";
    std::ofstream(source) << "kova-caps|test entry,\n" << body;
    const std::string tic =
        "tic -x -o '" + dir_.string() + "' '" + source.string() + "' >/dev/null 2>&1";
    if (std::system(tic.c_str()) != 0) return testing::AssertionFailure() << tic;
    ::setenv("TERMINFO", dir_.c_str(), 1);
    ::setenv("TERM", "kova-caps", 1);
    ::setenv("LINES", "31", 1);
    ::setenv("COLUMNS", "97", 1);
    if (!terminal::SetUp(STDERR_FILENO)) return testing::AssertionFailure() << "not loaded";
    return testing::AssertionSuccess();
  }

 private:
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  std::filesystem::path dir_;
  Saved saved_[4] = {{"TERM", {}}, {"TERMINFO", {}}, {"LINES", {}}, {"COLUMNS", {}}};
};

// Each member holds the capability it is named after: every string of the entry spells its
// own name, and its numbers and flags each tell which one was read.
TEST_F(CompiledEntry, EveryMemberIsReadFromItsOwnCapability) {
  std::string body = "\tam, bce, colors#8,\n";
  auto spell = [&](const char* name) {
    body += "\t" + std::string(name) + "=\\E<" + name + ">,\n";
  };
  for (const auto& s : StringMembers) spell(s.name);
  for (const char* name : KeyCapNames) spell(name);
  ASSERT_TRUE(Load(body));
  const TermCaps caps = ReadTermCaps();
  for (const auto& s : StringMembers) {
    const char* value = caps.*s.member;
    EXPECT_EQ(value != nullptr ? value : "(null)", Spelt(s.name)) << s.name;
  }
  for (std::size_t i = 0; i < caps.keys.size(); ++i) {
    SCOPED_TRACE(KeyCapNames[i]);
    EXPECT_STREQ(caps.keys[i].name, KeyCapNames[i]);
    const char* sequence = caps.keys[i].sequence;
    EXPECT_EQ(sequence != nullptr ? sequence : "(null)", Spelt(KeyCapNames[i]));
  }
  EXPECT_EQ(caps.colors, 8);
  EXPECT_EQ(caps.lines, 31);
  EXPECT_EQ(caps.cols, 97);
  EXPECT_TRUE(caps.am);
  EXPECT_TRUE(caps.bce);
  EXPECT_FALSE(caps.xenl);
}

// What the entry lacks: null strings, -1 numbers, false flags (lines and cols are the
// window's, whatever the entry says).
TEST_F(CompiledEntry, WhatTheEntryLacksIsNullOrMinusOne) {
  ASSERT_TRUE(Load("\txenl, bce, cup=\\E<cup>,\n"));
  const TermCaps caps = ReadTermCaps();
  for (const auto& s : StringMembers) {
    if (std::string_view(s.name) == "cup") continue;
    EXPECT_EQ(caps.*s.member, nullptr) << s.name;
  }
  for (const KeyCap& key : caps.keys) EXPECT_EQ(key.sequence, nullptr) << key.name;
  EXPECT_EQ(caps.colors, -1);
  EXPECT_FALSE(caps.am);
  EXPECT_TRUE(caps.xenl);
  EXPECT_TRUE(caps.bce);
}

}  // namespace
}  // namespace kova::platform::terminal
