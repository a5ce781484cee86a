// The record every viewer operation works on while one article is open.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/issue_source.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "session/session.h"
#include "viewer/line_store.h"

namespace kova::viewer {

// "^", the arrows up, down, right and left (code page 437 0x18-0x1B), then the words;
// the markup takes no column, so the words stand in the columns of the zones below.
inline constexpr std::string_view CommandBarText =
    "^\x18\x19\x1A\x1B ^PgUp ^PgDn  ~Search  ~Again  ~Print ";

// Columns of the command bar's clickable words on row 25.
struct Zone {
  int first;
  int last;
  bool Holds(int col) const { return col >= first && col <= last; }
};
inline constexpr Zone PageUpZone{6, 9}, PageDownZone{11, 14}, SearchZone{17, 22}, AgainZone{25, 29},
    PrintZone{32, 36};

// The page as PaintPage last left it on the screen: from it a page moved by a line is
// shifted there and only its new row painted.
struct PaintedPage {
  std::int32_t topLine = 0;
  std::uint16_t hitLine = 0;
  std::uint16_t lineCount = 0;
  int rows = 0;
  // The console's generation once painted; 0: nothing painted yet.
  std::uint64_t generation = 0;
};

struct ViewerState {
  // Where the article's file is, and its name there, which the load opens.
  const platform::IssueSource* Files = nullptr;
  platform::Text FileName;
  platform::TextFile ArticleFile;  // open only while the article loads
  // The open article's lines, 1 .. LineCount after the load, read again from the file
  // (through the store's own descriptor) or kept in memory. Whatever it still holds is
  // given back with the state.
  LineStore Article;
  bool SearchAgain = false;     // true while Again runs the search
  bool MouseHit = false;        // a left press was taken during this wait
  std::uint16_t LineCount = 0;  // lines loaded, 1 to 10000 after the load
  std::uint16_t HitLine = 0;    // line of the last search hit; 0 for none
  std::uint16_t MousePresses = 0;
  std::uint16_t MouseCol = 0;
  std::uint16_t MouseRow = 0;  // screens run past 255 rows
  // The line just above the first text row: row r shows line TopLine + r; 0 shows line 1
  // on row 1.
  std::int32_t TopLine = 0;
  PaintedPage Painted;
  std::uint8_t LastKey = 255;  // last key, upper-cased; after an extended key its scan code
  platform::Text CommandBar;
  platform::Text PositionText;
  platform::Text SearchText;
  // What the load left out, said once before the first command; empty when nothing.
  platform::Text CutNotice;
  // The run the article is viewed in, for its message line.
  session::Session* Run = nullptr;
  // What a print is titled: the article's title as the menu shows it, and its issue.
  platform::Text Title;
  std::string IssueName;
};

}  // namespace kova::viewer
