// kova under the names of older terminal types, whose descriptions lack or differ in the
// key strings, fed the keys as today's emulators send them: paging, Home and End in every
// form, and Delete in the search prompt do their work and never read as Escape.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/menu_checks.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/viewer_checks.h"

namespace kova::e2e {
namespace {

struct Step {
  const char* what;
  const char* keys;
  int topLine;  // the viewer's TopLine after the keys
};

// A 100-line article: the page step is 24, the end's TopLine 76. Every step moves, so a
// key that did nothing shows as well as one that left the viewer.
// clang-format off
const Step Steps[] = {
    {"Page Down", "\x1b[6~", 24},         {"Page Up", "\x1b[5~", 0},
    {"End, numbered", "\x1b[4~", 76},     {"Home, numbered", "\x1b[1~", 0},
    {"End, other number", "\x1b[8~", 76}, {"Home, other number", "\x1b[7~", 0},
    {"End, normal mode", "\x1b[F", 76},   {"Home, normal mode", "\x1b[H", 0},
    {"End, keypad mode", "\x1bOF", 76},   {"Home, keypad mode", "\x1bOH", 0},
    {"Down, normal mode", "\x1b[B", 1},   {"Up, normal mode", "\x1b[A", 0},
    {"Down, keypad mode", "\x1bOB", 1},   {"Up, keypad mode", "\x1bOA", 0},
};
// clang-format on

class OlderTerminalTest : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    issue.dir.WriteFile(issue.fileName, article.Bytes());
    const std::filesystem::path dir = issue.dir.Path();
    issue.dir.WriteFile("as-older-terminal",
                        std::string("#!/bin/sh\nTERM=") + GetParam() + " exec " KOVA_BINARY "\n");
    ASSERT_EQ(chmod((dir / "as-older-terminal").c_str(), 0700), 0);
    term.Start(dir, (dir / "as-older-terminal").c_str());
    ASSERT_TRUE(WaitForBottomRow(ViewerWelcome, "the menu"));
    term.Send(KeyEnter);
    ASSERT_TRUE(WaitForTopLine(0, "the article's first page"));
  }

  // By the position text alone: the colours differ from one terminal type to the next.
  testing::AssertionResult WaitForTopLine(int topLine, const std::string& what) {
    return term.WaitFor([&] { return ShownTopLine(term) == topLine; }, what);
  }

  testing::AssertionResult WaitForBottomRow(const std::string& text, const std::string& what) {
    return term.WaitFor([&] { return term.RowText(25).find(text) != std::string::npos; }, what);
  }

  ViewerIssue issue;
  const Article article{100};
  PtyTerminal term;
};

TEST_P(OlderTerminalTest, ViewerKeysInEveryForm) {
  for (const Step& step : Steps) {
    term.Send(step.keys);
    ASSERT_TRUE(WaitForTopLine(step.topLine, step.what));
  }
}

TEST_P(OlderTerminalTest, DeleteDeletesInTheSearchPrompt) {
  term.Send("Sabc");
  ASSERT_TRUE(WaitForBottomRow("Text to search for: abc\u00b7", "the typed text"));
  // Left onto the "c", then Delete: "ab" stays and the prompt with it.
  term.Send("\x1b[D\x1b[3~");
  ASSERT_TRUE(WaitForBottomRow("Text to search for: ab\u00b7", "the text after Delete"));
  term.Send(KeyEscape);
  ASSERT_TRUE(WaitForTopLine(0, "the viewer after Escape in the prompt"));
}

const char* const TerminalTypes[] = {"vt100", "vt220", "linux"};

std::string TerminalTypeName(const testing::TestParamInfo<const char*>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(Named, OlderTerminalTest, testing::ValuesIn(TerminalTypes),
                         TerminalTypeName);

}  // namespace
}  // namespace kova::e2e
