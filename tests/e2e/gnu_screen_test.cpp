// kova in a window of the real GNU screen, which stands between the terminal and the
// program: one Escape leaves one level, from the search prompt to the viewer, to the
// menu, and out.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/menu_checks.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_checks.h"
#include "tests/e2e/viewer_checks.h"

namespace kova::e2e {
namespace {

// What the window's shell writes once kova has ended.
#define AfterExit "kova-has-ended"

// The program's search path in the terminal the tests start.
const char* const ScreenPaths[] = {"/usr/bin/screen", "/bin/screen"};

bool ScreenInstalled() {
  for (const char* path : ScreenPaths)
    if (access(path, X_OK) == 0) return true;
  return false;
}

class GnuScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!ScreenInstalled()) GTEST_SKIP() << "GNU screen is not installed";
    issue.dir.WriteFile(issue.fileName, article.Bytes());
    const std::filesystem::path dir = issue.dir.Path();
    // Its own socket directory (screen wants it private) and settings, so that neither
    // the user's nor the system's configuration plays a part; the delay screen waits for
    // the rest of a key sequence stays at its default.
    ASSERT_EQ(mkdir((dir / "sockets").c_str(), 0700), 0);
    // A screen that loses its terminal ends, and kova with it, instead of living on
    // detached when a test fails.
    issue.dir.WriteFile("screenrc", "startup_message off\nautodetach off\n");
    // The window runs kova and keeps its exit status, then shows what kova left on the
    // window for a while; screen itself ends with its window.
    issue.dir.WriteFile("in-screen",
                        "#!/bin/sh\n"
                        "export SCREENDIR=\"$PWD/sockets\" SYSSCREENRC=\"$PWD/screenrc\"\n"
                        "exec screen -c \"$PWD/screenrc\" -S kova-e2e \\\n"
                        "  sh -c '\"$0\"; echo $? > status; echo " AfterExit
                        "; sleep 2' " KOVA_BINARY "\n");
    ASSERT_EQ(chmod((dir / "in-screen").c_str(), 0700), 0);
    term.Start(dir, (dir / "in-screen").c_str());
  }

  // Waits until row 25 holds `text`.
  testing::AssertionResult WaitForBottomRow(const std::string& text, const std::string& what) {
    return term.WaitFor([&] { return term.RowText(25).find(text) != std::string::npos; }, what);
  }

  std::string Status() const {
    std::ifstream in(issue.dir.Path() / "status");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  ViewerIssue issue;
  const Article article{100};
  PtyTerminal term;
};

TEST_F(GnuScreenTest, OneEscapeLeavesOneLevel) {
  const std::string top = BarFor(0, article.count).position,
                    second = BarFor(1, article.count).position;
  ASSERT_TRUE(WaitForBottomRow(ViewerWelcome, "the menu"));
  term.Send(KeyEnter);
  ASSERT_TRUE(WaitForBottomRow(top, "the article's first page"));

  term.Send("S");
  ASSERT_TRUE(WaitForBottomRow("Text to search for:", "the search prompt"));
  term.Send(KeyEscape);
  ASSERT_TRUE(WaitForBottomRow(top, "the viewer after Escape in the search prompt"));
  // Still in the viewer: an Escape counted twice would have left it.
  term.Send(KeyDown);
  ASSERT_TRUE(WaitForBottomRow(second, "a line down in the viewer"));

  term.Send(KeyEscape);
  ASSERT_TRUE(WaitForBottomRow(ViewerWelcome, "the menu after Escape in the viewer"));
  // Still in the menu: Enter opens the article again.
  term.Send(KeyEnter);
  ASSERT_TRUE(WaitForBottomRow(top, "the article opened again from the menu"));
  term.Send(KeyEscape);
  ASSERT_TRUE(WaitForBottomRow(ViewerWelcome, "the menu once more"));

  term.Send(KeyEscape);
  // A window ignores the alternate screen by default, so the exit clears it: the banner on
  // top and what follows under it, not the menu left behind.
  ASSERT_TRUE(term.WaitFor([&] { return term.RowText(2).rfind(AfterExit, 0) == 0; },
                           "the shell's line under the banner"));
  EXPECT_EQ(term.RowText(1).rfind(BannerShown, 0), 0u) << term.Dump();
  for (int r = 3; r <= 25; ++r)
    EXPECT_EQ(term.RowText(r).find_first_not_of(' '), std::string::npos) << "row " << r << "\n"
                                                                         << term.Dump();
  ExitStatus status;
  ASSERT_TRUE(term.WaitExit(status));
  EXPECT_EQ(Status(), "0\n") << "kova's exit status in the window";
}

}  // namespace
}  // namespace kova::e2e
