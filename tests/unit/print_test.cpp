/*
 * These tests queue keys on the fixture's device, run the article viewer over them and compare
 * what P sent to the printer with the exact bytes expected. The printer is a file named LPT1 in
 * the test directory, or a shell command. It has to be opened and the keys queued before the
 * viewer runs, because the viewer takes its input from that queue.
 */
#include "viewer/print.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/process_end.h"
#include "tests/unit/viewer_fixture.h"
#include "viewer/article_viewer.h"

namespace kova {
namespace {

class Print : public testing::ArticleTest {
 protected:
  void TearDown() override {
    // The open printer belongs to the process, not the fixture, so it is closed here even when a
    // test stops early.
    platform::ClosePrinterStream();
    ArticleTest::TearDown();
  }
  std::string Printed() {
    std::ifstream in(dir / "LPT1", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
};

TEST_F(Print, PSendsEveryStoredLineWithCrLfAndNothingElse) {
  // An empty article still prints one empty line. A lone CR ends a line, a lone LF stays inside
  // one, and colour codes go out as stored.
  const struct {
    std::string article;
    std::string printed;
  } cases[] = {
      {"only\r\n", "only\r\n"},
      {"", "\r\n"},
      {"@X1Fblue\r\n\r\nlone\nLF\rlast", "@X1Fblue\r\n\r\nlone\nLF\r\nlast\r\n"},
  };
  for (const auto& c : cases) {
    // Creates the file, which has to exist for printing to work, and empties it between cases.
    WriteFile("LPT1", "");
    platform::OpenPrinterStream("LPT1");
    WriteFile("ART.TXT", c.article);
    device.PushKey('p');
    device.PushKey(platform::KeyEscape);
    View();
    // Read before the close, so the bytes must have reached the file when the viewer returns.
    EXPECT_EQ(Printed(), c.printed);
    platform::ClosePrinterStream();
  }
}

TEST_F(Print, AHundredLinesGoOutInOrder) {
  WriteFile("LPT1", "");
  platform::OpenPrinterStream("LPT1");
  WriteNumberedArticle(100);
  device.PushKey('P');
  device.PushKey(platform::KeyEscape);
  View();
  std::string expected;
  for (int n = 1; n <= 100; ++n) expected += NumberedLine(n) + "\r\n";
  EXPECT_EQ(Printed(), expected);
}

// A printer command is told what it prints: the title as the screen shows its bytes, the
// file under the name the issue holds it by, and the issue as it was named.
TEST_F(Print, TheCommandLearnsTheTitleTheFileAndTheIssue) {
  // The cat consumes the printed lines, since a command that leaves its input unread counts as
  // failed.
  platform::OpenPrinterStream(
      "|printf '%s|%s|%s\\n' \"$KOVA_TITLE\" \"$KOVA_ARTICLE\" \"$KOVA_ISSUE\" > job; cat "
      ">/dev/null",
      platform::PrinterNamedBy::User);
  WriteFile("art.txt", "one\r\n");
  device.PushKey('P');
  device.PushKey(platform::KeyEscape);
  viewer::ViewArticle(run, {.files = files,
                            .fileName = "ART.TXT",
                            .title = "Caf\x82 \x01 news",
                            .issueName = "mag/issue 7"});
  std::ifstream in(dir / "job", std::ios::binary);
  std::stringstream job;
  job << in.rdbuf();
  // In code page 437, byte 0x82 is é and 0x01 is ☺; the command gets them as UTF-8.
  EXPECT_EQ(job.str(), "Café ☺ news|art.txt|mag/issue 7\n");
}

TEST_F(Print, AMissingPrinterEndsWith152AtTheFirstLine) {
  // Opening succeeds without the file; the error comes with the first line printed.
  platform::OpenPrinterStream("LPT1");
  WriteNumberedArticle(3);
  device.PushKey('p');
  EXPECT_EQ(ExitCodeOf([this] { View(); }), 152);
  EXPECT_EQ(platform::HeldConsoleText(),
            "Runtime error 152 at PrintArticle (printer not ready).\n");
  // The message was on the device when the print failed.
  std::string row25;
  // Each cell is two bytes, character first, so row 25 starts at byte 24 * 80 * 2 = 3840.
  for (std::size_t col = 1; col <= 25; ++col)
    row25 += static_cast<char>(device.shown[(24 * 80 + col - 1) * 2]);
  EXPECT_EQ(row25, "Printing ... please wait.");
}

}  // namespace
}  // namespace kova
