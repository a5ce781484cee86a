#include "shell/message_line.h"

#include <gtest/gtest.h>

#include "platform/heap.h"
#include "platform/video.h"
#include "tests/unit/headless.h"

namespace kova {
namespace {

using shell::MessageLine;
using shell::MessageRow;
using shell::PaintMessageLine;
using testing::HeadlessTest;

// Attributes written as one letter a cell: P plain 0x1F, H highlight 0x1E, M marked 0x10.
std::string Letters(const std::string& attrs) {
  std::string letters;
  for (std::size_t i = 0; i < attrs.size(); i += 2) {
    std::string a = attrs.substr(i, 2);
    letters.push_back(a == "1F" ? 'P' : a == "1E" ? 'H' : a == "10" ? 'M' : '?');
  }
  return letters;
}

struct PaintCase {
  const char* name;
  std::string text;
  std::string shown;  // the row's first characters; the rest of the 80 must be blanks
  std::string attrs;  // letters for the shown characters
  char fill;          // letter of the remaining cells
};

void PrintTo(const PaintCase& c, std::ostream* os) { *os << c.name; }

class MessageLinePaint : public testing::HeadlessTest,
                         public ::testing::WithParamInterface<PaintCase> {};

TEST_P(MessageLinePaint, ShowsTextAndAttributes) {
  const PaintCase& c = GetParam();
  MessageLine = c.text;
  MessageRow = 10;
  PaintMessageLine();
  std::string expectedText = c.shown + std::string(80 - c.shown.size(), ' ');
  std::string expectedAttrs = c.attrs + std::string(80 - c.attrs.size(), c.fill);
  EXPECT_EQ(RowText(10), expectedText);
  EXPECT_EQ(Letters(RowAttrs(10)), expectedAttrs);
  EXPECT_EQ(MessageRow, 25) << "a paint above the bottom row moves the row down";
}

const std::string Banner = "^KOVA Newsletter Viewer v1.0";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Markup, MessageLinePaint,
    ::testing::Values(
        PaintCase{"Empty", "", "", "", 'P'},
        PaintCase{"CaretRunEndsAtBlank", Banner, "KOVA Newsletter Viewer v1.0",
                  "HHHHPPPPPPPPPPPPPPPPPPPPPPP", 'P'},
        PaintCase{"CaretWithoutBlankFillsHighlighted", "ab^cd", "abcd", "PPHH", 'H'},
        PaintCase{"ShadeInRunKeepsRun", "^a\xB1" "b c", "a\xB1" "b c", "HHHPP", 'P'},
        PaintCase{"ShadeOutsideRunIsYellow", "a\xB0\xB2z", "a\xB0\xB2z", "PHHP", 'P'},
        PaintCase{"Char128IsOrdinary", "^\x80x y", "\x80x y", "HHPP", 'P'},
        PaintCase{"MarkerShowsNextInBlack", "\x82xy", "xy", "MP", 'P'},
        PaintCase{"MarkerTakesCaretAsIs", "\xFF^ab", "^ab", "MPP", 'P'},
        PaintCase{"TildeCaretShowsCaret", "~^ab", "^ab", "HPP", 'P'},
        PaintCase{"TwoTildesShowOne", "~~x", "~x", "HP", 'P'},
        PaintCase{"TildeBlankDoesNotEndRun", "^ab~ cd e", "ab cd e", "HHHHHPP", 'P'},
        PaintCase{"TildeInsideRunThenPlainBlank", "^a~bc d", "abc d", "HHHPP", 'P'},
        PaintCase{"ControlsAreGlyphs", "\x18\x19\x1B\x07", "\x18\x19\x1B\x07", "PPPP", 'P'},
        PaintCase{"TrailingTildeShowsNothing", "ab~", "ab", "PP", 'P'},
        PaintCase{"TrailingMarkerShowsNothing", "ab\xC4", "ab", "PP", 'P'},
        PaintCase{"NulIsACell", std::string("a\0b", 3), std::string("a\0b", 3), "PPP", 'P'}),
    [](const auto& instance) { return std::string(instance.param.name); });
// clang-format on

TEST_F(HeadlessTest, MessageLineOfEightyFillsNothingAndLongerIsCut) {
  for (std::size_t length : {80u, 81u, 200u}) {
    platform::ClearScreen();
    MessageLine = std::string(length, 'x');
    MessageRow = 10;
    PaintMessageLine();
    EXPECT_EQ(RowText(10), std::string(80, 'x')) << length;
    EXPECT_EQ(RowText(11), std::string(80, ' ')) << length << ": ran into the next row";
    EXPECT_EQ(platform::CellAttr(11, 1), 0x07) << length;
  }
}

TEST_F(HeadlessTest, MessageLineTouchesOnlyItsRow) {
  platform::FillAt(2000, '.', 1, 1, 0x07);
  MessageLine = "^Hello ~world \x82z";
  MessageRow = 12;
  PaintMessageLine();
  for (int row = 1; row <= 25; ++row) {
    if (row == 12) continue;
    EXPECT_EQ(RowText(row), std::string(80, '.')) << row;
  }
}

TEST_F(HeadlessTest, SetMessageLineKeeps255Characters) {
  shell::SetMessageLine(std::string(300, 'a'));
  EXPECT_EQ(MessageLine.size(), 255u);
}

struct FigureCase {
  std::size_t freeBytes;
  std::string figure;
};

void PrintTo(const FigureCase& c, std::ostream* os) { *os << c.freeBytes << " bytes free"; }

class FreeMemoryFigure : public testing::HeadlessTest,
                         public ::testing::WithParamInterface<FigureCase> {};

TEST_P(FreeMemoryFigure, EndsInColumn80OnTheBottomRow) {
  platform::ResetHeap(GetParam().freeBytes);
  MessageLine = std::string(80, 'x');
  MessageRow = 25;
  PaintMessageLine();
  const std::string& figure = GetParam().figure;
  std::string row = RowText(25);
  EXPECT_EQ(row.substr(80 - figure.size()), figure);
  EXPECT_EQ(row[80 - figure.size() - 1], 'x');
  EXPECT_EQ(Letters(RowAttrs(25)), std::string(80, 'P'));
  EXPECT_EQ(MessageRow, 25);
}

INSTANTIATE_TEST_SUITE_P(Heap, FreeMemoryFigure,
                         ::testing::Values(FigureCase{600 * 1024, "600k"},
                                           FigureCase{600 * 1024 + 1023, "600k"},
                                           FigureCase{1023, "0k"}, FigureCase{0, "0k"},
                                           FigureCase{platform::HeapBudget, "4096k"}));

TEST_F(HeadlessTest, FigureFallsAsTheHeapFills) {
  MessageRow = 25;
  MessageLine = "";
  PaintMessageLine();
  EXPECT_EQ(RowText(25).substr(75), "4096k");
  void* block = platform::HeapTake(platform::ScreenBlockBytes);
  PaintMessageLine();
  EXPECT_EQ(RowText(25).substr(75), "4092k");
  platform::HeapGive(block, platform::ScreenBlockBytes);
}

TEST_F(HeadlessTest, NoFigureAboveTheBottomRow) {
  MessageLine = "";
  MessageRow = 24;
  PaintMessageLine();
  EXPECT_EQ(RowText(24), std::string(80, ' '));
}

}  // namespace
}  // namespace kova
