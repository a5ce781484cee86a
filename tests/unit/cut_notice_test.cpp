// An article cut by the viewer's limits (10,000 lines, 255 characters a line) is said so
// once, on the message line, until the first command; then the command bar as always.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "tests/unit/viewer_fixture.h"
#include "viewer/article_loader.h"
#include "viewer/article_viewer.h"

namespace kova {
namespace {

// The message row of a screen the viewer showed.
std::string MessageRow(const testing::KeySnapshots::Screen& screen) {
  std::string row;
  for (int col = 1; col <= platform::ScreenColumns; ++col)
    row.push_back(
        static_cast<char>(screen[static_cast<std::size_t>(platform::CellOffset(25, col))]));
  return row;
}

struct CutCase {
  const char* name;
  int lines;
  int longLineAt;  // the line of `longLength` characters, 0 for none
  std::size_t longLength;
  const char* notice;  // nullptr: nothing was cut
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class CutNotice : public testing::ArticleTest, public ::testing::WithParamInterface<CutCase> {
 protected:
  void SetUp() override {
    ArticleTest::SetUp();
    platform::StartPlatform(watched);
  }
  testing::KeySnapshots watched{device};
};

// The text as the message line shows it: the "^" marks are not shown.
std::string Shown(const char* markup) {
  std::string text(markup);
  text.erase(std::remove(text.begin(), text.end(), '^'), text.end());
  return text;
}

TEST_P(CutNotice, SaidUntilTheFirstCommand) {
  const CutCase& c = GetParam();
  std::string bytes;
  for (int n = 1; n <= c.lines; ++n) {
    bytes += n == c.longLineAt ? std::string(c.longLength, 'x') : NumberedLine(n);
    bytes += "\r\n";
  }
  WriteFile("ART.TXT", bytes);
  device.PushScan(platform::scan::Down);
  device.PushKey(platform::KeyEscape);
  View();

  ASSERT_EQ(watched.atKey.size(), 2u);
  const std::string bar = "\x18\x19\x1A\x1B PgUp PgDn";
  if (c.notice != nullptr) {
    EXPECT_EQ(MessageRow(watched.atKey[0]).substr(0, Shown(c.notice).size()), Shown(c.notice));
  } else {
    EXPECT_EQ(MessageRow(watched.atKey[0]).substr(0, bar.size()), bar)
        << "nothing was cut: the bar at once";
  }
  EXPECT_EQ(MessageRow(watched.atKey[1]).substr(0, bar.size()), bar) << "after the first command";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Limits, CutNotice,
    ::testing::Values(
        CutCase{"NothingCut", 100, 0, 0, nullptr},
        CutCase{"ExactlyTheMostLines", 10000, 0, 0, nullptr},
        CutCase{"LinesLeftOut", 10003, 0, 0, viewer::LinesCutText},
        CutCase{"ALongLine", 100, 40, 300, viewer::LongLinesCutText},
        CutCase{"ALineOf256", 100, 40, 256, viewer::LongLinesCutText},
        CutCase{"ALineOfExactly255", 100, 40, 255, nullptr},
        CutCase{"Both", 10003, 9000, 300, viewer::LinesAndLongLinesCutText},
        // Only what was loaded counts: a long line among those left out is not said.
        CutCase{"ALongLineLeftOut", 10003, 10002, 300, viewer::LinesCutText}),
    [](const auto& instance) { return std::string(instance.param.name); });
// clang-format on

}  // namespace
}  // namespace kova
