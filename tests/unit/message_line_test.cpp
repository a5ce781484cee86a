#include "session/message_line.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "platform/heap.h"
#include "platform/video.h"
#include "tests/unit/headless.h"

namespace kova {
namespace {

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
  run.Message.Text = c.text;
  run.Message.Row = 10;
  run.Message.Paint();
  std::string expectedText = c.shown + std::string(80 - c.shown.size(), ' ');
  std::string expectedAttrs = c.attrs + std::string(80 - c.attrs.size(), c.fill);
  EXPECT_EQ(RowText(10), expectedText);
  EXPECT_EQ(Letters(RowAttrs(10)), expectedAttrs);
  EXPECT_EQ(run.Message.Row, 25) << "a paint above the bottom row moves the row down";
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
    run.Message.Text = std::string(length, 'x');
    run.Message.Row = 10;
    run.Message.Paint();
    EXPECT_EQ(RowText(10), std::string(80, 'x')) << length;
    EXPECT_EQ(RowText(11), std::string(80, ' ')) << length << ": ran into the next row";
    EXPECT_EQ(platform::CellAttr(11, 1), 0x07) << length;
  }
}

TEST_F(HeadlessTest, MessageLineTouchesOnlyItsRow) {
  platform::FillAt(2000, '.', 1, 1, 0x07);
  run.Message.Text = "^Hello ~world \x82z";
  run.Message.Row = 12;
  run.Message.Paint();
  for (int row = 1; row <= 25; ++row) {
    if (row == 12) continue;
    EXPECT_EQ(RowText(row), std::string(80, '.')) << row;
  }
}

TEST_F(HeadlessTest, SetKeeps255Characters) {
  run.Message.Set(std::string(300, 'a'));
  EXPECT_EQ(run.Message.Text.size(), 255u);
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
  run.Message.Text = std::string(80, 'x');
  run.Message.Row = 25;
  run.Message.Paint();
  const std::string& figure = GetParam().figure;
  std::string row = RowText(25);
  EXPECT_EQ(row.substr(80 - figure.size()), figure);
  EXPECT_EQ(row[80 - figure.size() - 1], 'x');
  EXPECT_EQ(Letters(RowAttrs(25)), std::string(80, 'P'));
  EXPECT_EQ(run.Message.Row, 25);
}

INSTANTIATE_TEST_SUITE_P(Heap, FreeMemoryFigure,
                         ::testing::Values(FigureCase{600 * 1024, "600k"},
                                           FigureCase{600 * 1024 + 1023, "600k"},
                                           FigureCase{1023, "0k"}, FigureCase{0, "0k"},
                                           FigureCase{platform::HeapBudget, "4096k"}));

TEST_F(HeadlessTest, FigureFallsAsTheHeapFills) {
  run.Message.Row = 25;
  run.Message.Text = "";
  run.Message.Paint();
  EXPECT_EQ(RowText(25).substr(75), "4096k");
  void* block = platform::HeapTake(platform::ScreenBlockBytes);
  run.Message.Paint();
  EXPECT_EQ(RowText(25).substr(75), "4092k");
  platform::HeapGive(block, platform::ScreenBlockBytes);
}

// The figure alone repainted, as the loader does after each line, against the whole line
// repainted on a copy of the same screen: for texts that stop short of the figure, reach
// into its columns or run past 80, after a first paint on, above or below the bottom row,
// while the free total falls through a figure that loses a digit.
TEST_F(HeadlessTest, FigurePaintShowsWhatTheWholeLineWould) {
  const std::string texts[] = {
      "",
      "^Loading ...... please wait.",
      "ab^cd",  // the highlight runs on through the fill
      std::string(74, 'x'),
      "^" + std::string(76, 'y'),  // the fill is highlighted up to the figure
      std::string(78, 'z') + "~w\x82v",
      std::string(120, 'q') + "\xB1",
  };
  constexpr std::size_t Step = platform::LineBlockBytes;
  // The first three starts are a little above a figure one digit longer than the one 12
  // steps later; the last ends at 0k.
  const std::size_t starts[] = {1000 * 1024 + 512, 100 * 1024 + 512, 10 * 1024 + 512,
                                3 * 1024 + 100};
  const std::uint8_t firstRows[] = {25, 10, 30};
  using Screen = std::array<std::uint8_t, platform::ScreenImageBytes>;
  for (const std::string& text : texts) {
    for (std::uint8_t firstRow : firstRows) {
      for (std::size_t start : starts) {
        platform::FillAt(2000, '#', 1, 1, 0x4C);
        platform::ResetHeap(start);
        run.Message.Text = text;
        run.Message.Row = firstRow;
        run.Message.Paint();
        Screen figureOnly, whole;
        platform::CopyScreenTo(figureOnly.data());
        whole = figureOnly;
        for (int line = 1; line <= 12; ++line) {
          platform::HeapCharge(Step);
          platform::CopyToScreen(figureOnly.data());
          run.Message.PaintFigure();
          platform::CopyScreenTo(figureOnly.data());
          platform::CopyToScreen(whole.data());
          run.Message.Paint();
          platform::CopyScreenTo(whole.data());
          ASSERT_TRUE(figureOnly == whole)
              << "text of " << text.size() << ", first row " << int{firstRow} << ", " << start
              << " bytes free at the start, step " << line << "; row 25 reads " << RowText(25);
        }
      }
    }
  }
}

// A figure paint writes the figure and nothing else of a bar that is already shown.
TEST_F(HeadlessTest, FigurePaintLeavesTheBarAlone) {
  run.Message.Text = "^Loading ...... please wait.";
  run.Message.Row = 25;
  run.Message.Paint();
  platform::PutCell(25, 3, '#', 0x4C);
  platform::PutCell(25, 75, '#', 0x4C);
  platform::HeapCharge(1024);
  run.Message.PaintFigure();
  EXPECT_EQ(RowText(25).substr(75), "4095k");
  EXPECT_EQ(platform::CellChar(25, 3), '#') << "the bar was painted again";
  EXPECT_EQ(platform::CellChar(25, 75), '#') << "a cell left of the figure was painted";
  platform::HeapRefund(1024);
}

// After another text or a paint elsewhere the bar must be painted again in full.
TEST_F(HeadlessTest, FigurePaintPaintsTheWholeLineWhenTheBarIsNotShown) {
  const struct {
    const char* name;
    std::uint8_t firstRow;
    const char* nextText;
  } cases[] = {
      {"text changed", 25, "Another text"},
      {"first paint above the bottom row", 12, "Loading"},
  };
  for (const auto& c : cases) {
    run.Message.Text = "Loading";
    run.Message.Row = c.firstRow;
    run.Message.Paint();
    platform::PutCell(25, 3, '#', 0x4C);
    run.Message.Text = c.nextText;
    run.Message.PaintFigure();
    const std::string shown(c.nextText);
    EXPECT_EQ(RowText(25), shown + std::string(75 - shown.size(), ' ') + "4096k") << c.name;
    EXPECT_EQ(run.Message.Row, 25) << c.name;
  }
}

// A paint of the text already shown may leave the row alone only while it still shows that
// paint: after anything else wrote on it, the figure moved, or the height changed, the row
// reads as a first paint of the text on a fresh line does.
TEST_F(HeadlessTest, PaintingTheSameTextAgainShowsWhatAFirstPaintWould) {
  const struct {
    const char* name;
    std::function<void(session::MessageLine&)> between;
  } cases[] = {
      {"nothing", [](session::MessageLine&) {}},
      {"a character of the bar",
       [](session::MessageLine&) { platform::PutCell(25, 3, '#', 0x1F); }},
      {"an attribute of the fill",
       [](session::MessageLine&) { platform::PutCell(25, 40, ' ', 0x4C); }},
      {"a cell of the figure", [](session::MessageLine&) { platform::PutCell(25, 80, '9', 0x1F); }},
      {"the free total", [](session::MessageLine&) { platform::ResetHeap(100 * 1024); }},
      {"a paint above the bottom row",
       [](session::MessageLine& line) {
         platform::PutCell(25, 3, '#', 0x1F);
         line.Row = 10;
         line.Paint();
       }},
      {"a taller screen",
       [](session::MessageLine& line) {
         platform::SetScreenRows(30);
         line.ToBottom();
       }},
  };
  const std::string text = "^Line 12 of 80 ~Search";
  for (const auto& c : cases) {
    platform::SetScreenRows(25);
    platform::ResetHeap();
    platform::FillAt(2000, '.', 1, 1, 0x4C);
    session::MessageLine line;
    line.Set(text);
    line.Row = 25;
    line.Paint();
    c.between(line);
    line.Paint();
    const int bottom = platform::ScreenRows();
    const std::string shown = RowText(bottom), attrs = RowAttrs(bottom);
    session::MessageLine first;
    first.Set(text);
    first.Row = static_cast<std::uint16_t>(bottom);
    first.Paint();
    EXPECT_EQ(shown, RowText(bottom)) << c.name;
    EXPECT_EQ(attrs, RowAttrs(bottom)) << c.name;
  }
  platform::ResetHeap();
}

TEST_F(HeadlessTest, NoFigureAboveTheBottomRow) {
  run.Message.Text = "";
  run.Message.Row = 24;
  run.Message.Paint();
  EXPECT_EQ(RowText(24), std::string(80, ' '));
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

// An issue's bytes in what the program says show as they are, none taken as markup.
TEST_F(HeadlessTest, ShownAsIsShowsEveryByte) {
  const std::string texts[] = {
      "plain words",  "A^B.TXT",       "~tilde~", "end~",       "^^",
      "\x81\x82\xE9", "shade \xB1 ok", "~\x81^",  "a \x82^b c",
  };
  for (const std::string& text : texts) {
    run.Message.Set(session::ShownAsIs(text));
    run.Message.Row = 25;
    run.Message.Paint();
    EXPECT_EQ(RowText(25).substr(0, text.size()), text) << text;
    EXPECT_EQ(RowText(25)[text.size()], ' ') << text << ": more was shown";
  }
}

}  // namespace
}  // namespace kova
