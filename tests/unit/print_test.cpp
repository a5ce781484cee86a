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
  const struct {
    std::string article;
    std::string printed;
  } cases[] = {
      {"only\r\n", "only\r\n"},
      {"", "\r\n"},
      {"@X1Fblue\r\n\r\nlone\nLF\rlast", "@X1Fblue\r\n\r\nlone\nLF\r\nlast\r\n"},
  };
  for (const auto& c : cases) {
    WriteFile("LPT1", "");
    platform::OpenPrinterStream("LPT1");
    WriteFile("ART.TXT", c.article);
    device.PushKey('p');
    device.PushKey(platform::KeyEscape);
    View();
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

TEST_F(Print, AMissingPrinterEndsWith152AtTheFirstLine) {
  platform::OpenPrinterStream("LPT1");
  WriteNumberedArticle(3);
  device.PushKey('p');
  EXPECT_EQ(ExitCodeOf([this] { View(); }), 152);
  EXPECT_EQ(platform::HeldConsoleText(),
            "Runtime error 152 at PrintArticle (printer not ready).\n");
  // The message was on the device when the print failed.
  std::string row25;
  for (std::size_t col = 1; col <= 25; ++col)
    row25 += static_cast<char>(device.shown[(24 * 80 + col - 1) * 2]);
  EXPECT_EQ(row25, "Printing ... please wait.");
}

}  // namespace
}  // namespace kova
