// Arbitrary text as the message line, painted on any row with any free-memory figure; then
// the figure repainted alone as the heap fills, against the whole line repainted.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/heap.h"
#include "platform/video.h"
#include "session/message_line.h"

using kova::fuzz::Require;
namespace pf = kova::platform;
namespace ss = kova::session;

namespace {

// The console's video memory, as the code under test left it.
KOVA_FUZZ_CHECKER const std::uint8_t* Video() { return pf::CurrentConsole().Memory().data(); }

constexpr int BottomRow = pf::TextRows;

// A screen whose every attribute is one the bar never uses, so each cell the paint
// misses or strays onto shows.
void FillScreen() {
  for (std::size_t cell = 0; cell < pf::ScreenImageBytes / 2; ++cell) {
    pf::PutCell(static_cast<int>(cell / pf::ScreenColumns) + 1,
                static_cast<int>(cell % pf::ScreenColumns) + 1,
                static_cast<std::uint8_t>(cell * 31),
                static_cast<std::uint8_t>(0x40 | (cell & 0x0F)));
  }
}

bool CellChanged(const std::uint8_t* before, int row, int col) {
  int at = pf::CellOffset(row, col);
  return std::memcmp(before + at, Video() + at, 2) != 0;
}

bool IsBarAttr(std::uint8_t attr) {
  return attr == ss::PlainAttr || attr == ss::HighlightAttr || attr == ss::MarkedAttr;
}

// No "^", no "~" and no byte above 128: every character shows as itself, in 0x1F.
bool IsPlain(const std::string& text) {
  for (char c : text)
    if (c == '^' || c == '~' || pf::Byte(c) > 128) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kova::fuzz::StartHeadlessPlatform();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::uint8_t row = input.ConsumeIntegral<std::uint8_t>();
  pf::ResetHeap(input.ConsumeIntegralInRange<std::size_t>(0, pf::HeapBudget));
  const std::size_t stepBytes = input.ConsumeIntegralInRange<std::size_t>(0, 64 * 1024);
  const int steps = input.ConsumeIntegralInRange<int>(0, 16);
  const std::string text = pf::CutText(input.ConsumeRemainingBytesAsString());

  FillScreen();
  std::uint8_t before[pf::ScreenImageBytes];
  std::memcpy(before, Video(), sizeof before);
  // A fresh line each input, as each run has its own.
  ss::MessageLine message;
  message.Row = row;
  message.Set(text);
  try {
    message.Paint();
  } catch (const kova::fuzz::ProcessEnded&) {
    Require(false, "painting ended the process");
  }

  Require(message.Text == text, "the paint changed the text");
  Require(message.Row == (row < BottomRow ? BottomRow : row),
          "the row is not the bottom row after the paint");

  const std::string figure = std::to_string(pf::HeapFreeTotal() / 1024) + "k";
  const int figureCol = 81 - static_cast<int>(figure.size());
  const bool onScreen = row >= 1 && row <= BottomRow;
  for (int r = 1; r <= BottomRow; ++r) {
    for (int c = 1; c <= pf::ScreenColumns; ++c) {
      const bool inFigure = row >= BottomRow && r == BottomRow && c >= figureCol;
      if (inFigure) {
        Require(pf::CellChar(r, c) == pf::Byte(figure[static_cast<std::size_t>(c - figureCol)]) &&
                    pf::CellAttr(r, c) == ss::PlainAttr,
                "the free-memory figure is not at the end of the bottom row in 0x1F");
      } else if (onScreen && r == row) {
        Require(IsBarAttr(pf::CellAttr(r, c)), "a cell of the bar is not in 0x1F, 0x1E or 0x10");
        if (IsPlain(text)) {
          const std::uint8_t shown = c <= static_cast<int>(text.size())
                                         ? pf::Byte(text[static_cast<std::size_t>(c - 1)])
                                         : ' ';
          Require(pf::CellChar(r, c) == shown && pf::CellAttr(r, c) == ss::PlainAttr,
                  "plain text is not shown as itself in 0x1F");
        }
      } else {
        Require(!CellChanged(before, r, c), "a cell outside the painted row changed");
      }
    }
  }

  // Each step charges the heap and repaints the figure alone on this screen and the whole
  // line on a copy of it: the two must stay the same, cell for cell.
  std::uint8_t whole[pf::ScreenImageBytes], figureOnly[pf::ScreenImageBytes];
  std::memcpy(figureOnly, Video(), sizeof figureOnly);
  std::memcpy(whole, Video(), sizeof whole);
  try {
    for (int step = 0; step < steps; ++step) {
      pf::HeapCharge(std::min(stepBytes, pf::HeapFreeTotal()));
      pf::CopyRowsToScreen(figureOnly, pf::TextRows);
      message.PaintFigure();
      std::memcpy(figureOnly, Video(), sizeof figureOnly);
      pf::CopyRowsToScreen(whole, pf::TextRows);
      message.Paint();
      std::memcpy(whole, Video(), sizeof whole);
      Require(std::memcmp(figureOnly, whole, sizeof whole) == 0,
              "the figure repainted alone differs from the whole line repainted");
    }
  } catch (const kova::fuzz::ProcessEnded&) {
    Require(false, "painting the figure ended the process");
  }
  return 0;
}
