#include "colourcodes/colour_codes.h"

#include <gtest/gtest.h>

#include "platform/video.h"
#include "tests/unit/headless.h"

namespace kova {
namespace {

using colourcodes::StripCodes;
using colourcodes::WriteCoded;

class ColourCodes : public testing::HeadlessTest {
 protected:
  // Row 5 starts as dots in an attribute no code gives, so unwritten cells show.
  void SetUp() override {
    HeadlessTest::SetUp();
    platform::FillAt(80, '.', 5, 1, 0x99);
  }
  // Cells of row 5 from `col` as far as `count`.
  static std::pair<std::string, std::string> Cells(int col, std::size_t count) {
    const auto from = static_cast<std::size_t>(col - 1);
    return {RowText(5).substr(from, count), RowAttrs(5).substr(2 * from, 2 * count)};
  }
};

struct CodedCase {
  const char* name;
  std::string text;
  int col;
  std::string shown;  // row 5 from column `col`, up to the first untouched dot
  std::string attrs;  // two hex digits per shown cell
};

TEST_F(ColourCodes, WriteCodedObeysTheCodes) {
  const CodedCase cases[] = {
      {"code first", "@X1FHello", 1, "Hello", "1F1F1F1F1F"},
      {"codes between", "ab@X4Ecd@X07ef", 3, "abcdef", "07074E4E0707"},
      {"lower-case x is text", "abc@x1Fdef", 1, "abc@x1Fdef", "07070707070707070707"},
      {"digit and blank", "@X7 abc", 1, "abc", "000000"},
      {"letters beyond F", "@XZZabc", 1, "abc", "000000"},
      {"dollar and digit", "@X$Fabc", 1, "abc", "0F0F0F"},
      {"lower-case digits", "@X4fA", 1, "A", "4F"},
      {"at sign not before X", "50@ off", 1, "50@ off", "07070707070707"},
      {"at sign last", "ends@", 1, "ends@", "0707070707"},
      {"rescan is not done when writing", "@@X12X34", 1, "@X34", "07121212"},
      {"one digit at the end", "ab@X1", 1, "ab", "0707"},
      {"code with nothing after", "ab@X", 1, "ab", "0707"},
      {"dollar alone", "@X$ x", 1, "x", "00"},
  };
  for (const auto& c : cases) {
    platform::FillAt(80, '.', 5, 1, 0x99);
    WriteCoded(c.text, c.col, 5, 0x07);
    auto [text, attrs] = Cells(c.col, c.shown.size() + 1);
    EXPECT_EQ(text, c.shown + ".") << c.name;
    EXPECT_EQ(attrs, c.attrs + "99") << c.name;
  }
}

TEST_F(ColourCodes, WriteCodedReportsWhereItEnded) {
  const struct {
    std::string text;
    int col;
    std::uint8_t startAttr;
    int endCol;
    std::uint8_t endAttr;
  } cases[] = {
      {"plain", 1, 0x07, 6, 0x07},
      {"ab@X1", 1, 0x07, 3, 0x01},
      {"ab@X", 1, 0x07, 3, 0x00},
      {"x@X4E", 10, 0x1F, 11, 0x4E},
      {std::string(100, 'a'), 1, 0x07, 81, 0x07},
      {"@X1E" + std::string(100, 'a'), 1, 0x07, 81, 0x1E},
  };
  for (const auto& c : cases) {
    const colourcodes::CodedEnd end = WriteCoded(c.text, c.col, 5, c.startAttr);
    EXPECT_EQ(end.col, c.endCol) << c.text;
    EXPECT_EQ(end.attr, c.endAttr) << c.text;
  }
}

TEST_F(ColourCodes, NothingIsWrittenPastColumn80) {
  for (const std::string& text : {std::string(100, 'a'), "@X1F" + std::string(100, 'b')}) {
    platform::FillAt(80, '.', 6, 1, 0x99);
    WriteCoded(text, 70, 5, 0x07);
    EXPECT_EQ(RowText(5).substr(69), std::string(11, text.back()));
    EXPECT_EQ(RowText(6), std::string(80, '.')) << "ran on into the next row";
  }
}

TEST_F(ColourCodes, A255CharacterTextWithCodesEndingInACodeIsWrittenOnce) {
  // Codes in the last four positions must not read past the text.
  std::string text = std::string(251, 'a') + "@X1F";
  ASSERT_EQ(text.size(), 255u);
  WriteCoded(text, 1, 5, 0x07);
  EXPECT_EQ(RowText(5), std::string(80, 'a'));
  text = std::string(253, 'a') + "@X";
  EXPECT_EQ(WriteCoded(text, 1, 5, 0x07).attr, 0x00);
}

TEST(StripCodes, RemovesEveryCodeAndTheCodesDeletionsForm) {
  const std::pair<std::string, std::string> cases[] = {
      {"@X1FHello@X07", "Hello"},
      {"ab@X1", "ab"},
      {"ab@X", "ab"},
      {"@@X12X34", ""},
      {"abc@x1Fdef", "abc@x1Fdef"},
      {"50@ off", "50@ off"},
      {"@X7 abc", "abc"},
      {"no codes", "no codes"},
      {"", ""},
  };
  for (const auto& [text, stripped] : cases) EXPECT_EQ(StripCodes(text), stripped) << text;
}

TEST(StripCodes, KeepsAtMost255Characters) {
  EXPECT_EQ(StripCodes(std::string(300, 'a')).size(), 255u);
}

}  // namespace
}  // namespace kova
