/*
 * Drives the platform's line editor with scripted keys and checks the text it returns, the cells
 * it paints, the cursor and the insert state. A test queues its whole script on the headless
 * device before the edit begins, then the edit reads it until Enter or Escape. What the user saw
 * is read from the device's last flush, so it shows the moment the ending key was awaited; what is
 * left behind is read from the platform after the return. Tables of cases cover the editing keys,
 * cursor shapes and length limits, and single tests cover the painting and height changes.
 */
#include "platform/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "tests/unit/headless.h"

namespace kova {
namespace {

using platform::CursorShape;
namespace scan = platform::scan;

// A key of a script: a character, or 0 and a scan code.
struct Key {
  // A zero here marks the key as extended, so `scan` counts only then. A NUL character therefore
  // cannot be scripted as a key: Ch(0) would be pushed as scan code 0.
  std::uint8_t ch;
  std::uint8_t scan = 0;
};
Key Ch(std::uint8_t ch) { return {ch}; }
Key Sc(std::uint8_t code) { return {0, code}; }
// The control keys are their capital letter less 64: P is 80, so Ctrl-P is 16, and Ctrl-Y is 89 -
// 64 = 25. The moving and cutting keys have no character and go in as scan codes.
const Key Enter = Ch(13), Escape = Ch(27), Bksp = Ch(8), CtrlP = Ch(16), CtrlR = Ch(18),
          CtrlT = Ch(20), CtrlY = Ch(25), Left = Sc(scan::Left), Right = Sc(scan::Right),
          Home = Sc(scan::Home), End = Sc(scan::End), Ins = Sc(scan::Insert),
          Del = Sc(scan::Delete), WordLeft = Sc(scan::CtrlLeft), WordRight = Sc(scan::CtrlRight),
          CutStart = Sc(scan::CtrlHome), CutEnd = Sc(scan::CtrlEnd);

// One key per byte. The cast turns a negative char into its byte value, so "\x80" is key 128 where
// char is signed too.
std::vector<Key> Typed(const std::string& s) {
  std::vector<Key> keys;
  for (char c : s) keys.push_back(Ch(static_cast<std::uint8_t>(c)));
  return keys;
}
// `n` must not be negative: the cast would turn it into a huge count.
std::vector<Key> Times(int n, Key key) {
  return std::vector<Key>(static_cast<std::size_t>(n), key);
}
// `a` is taken by value, so the keys are appended to a copy and a shared script stays as it was.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Wrapping the key in a vector selects the overload above, so the joining is done in one place.
std::vector<Key> operator+(std::vector<Key> a, Key b) { return a + std::vector<Key>{b}; }
// There is no Key + Key, and + groups from the left. That is why scripts put brackets around the
// right side, as in Home + (Right + Typed("X")): without them Home + Right would come first and
// not compile.
std::vector<Key> operator+(Key a, std::vector<Key> b) { return std::vector<Key>{a} + b; }

// Notes where the virtual cursor stood at each flush, i.e. each time the editor waited
// for a key.
class CursorLog final : public testing::WatchedDevice {
 public:
  using WatchedDevice::WatchedDevice;
  // The position is noted before the frame is passed on; without the forwarding call
  // `device.shown` would not follow what the editor draws.
  void Flush(const platform::Frame& frame) override {
    positions.emplace_back(frame.cursorRow, frame.cursorCol);
    device_.Flush(frame);
  }
  // Row and column as the screen counts them, from 1, oldest first. The last entry is where the
  // cursor stood while the ending key was awaited.
  std::vector<std::pair<int, int>> positions;
};

class LineEditorTest : public testing::HeadlessTest {
 protected:
  // This override hides the base set-up, so it has to call it. The platform is then started on
  // `log` rather than on `device`, which is what puts the cursor log in the path of the flushes.
  void SetUp() override {
    HeadlessTest::SetUp();
    platform::StartPlatform(log);
  }

  // Adds to the end of the device's queue, so a test can mix several pushes with height changes
  // and they are read in that order.
  void Push(const std::vector<Key>& keys) {
    for (const Key& key : keys) key.ch ? device.PushKey(key.ch) : device.PushScan(key.scan);
  }

  // The search's own request.
  static platform::EditRequest SearchRequest(std::string_view start = "") {
    // The prompt is 20 characters, so from column 1 the field begins at column 21. It takes
    // maxLength + 1 = 41 cells, columns 21 to 61. The zero control attribute differs from the
    // field's 0x1E, so a control character can be told apart by its colour.
    return {.prompt = "Text to search for: ",
            .row = 25,
            .col = 1,
            .maxLength = 40,
            .promptAttr = 0x1F,
            .fieldAttr = 0x1E,
            .ctrlAttr = 0x00,
            .fillChar = 250,
            .text = start};
  }

  // With the defaults the six characters of "Name: " stand in columns 10 to 15 and the field
  // begins at column 16; the column numbers in the tests below rest on this. The fill character is
  // left to the request's own default.
  static platform::EditRequest Request(std::string_view start, int maxLength = 40,
                                       std::string_view prompt = "Name: ", int row = 3,
                                       int col = 10) {
    // The casts keep the low eight bits, so 255 is the largest row, column or length a test can
    // ask for.
    return {.prompt = prompt,
            .row = static_cast<std::uint8_t>(row),
            .col = static_cast<std::uint8_t>(col),
            .maxLength = static_cast<std::uint8_t>(maxLength),
            .promptAttr = 0x1F,
            .fieldAttr = 0x1E,
            .ctrlAttr = 0x4C,
            .text = start};
  }

  // Runs the edit after pushing `keys`; `escaped` tells how it ended.
  std::string Run(const std::vector<Key>& keys, const platform::EditRequest& request) {
    // The keys must be queued before EditLine, which does not return until it reads Enter or
    // Escape. Input a test pushed earlier comes first.
    Push(keys);
    const platform::EditResult result = platform::EditLine(request);
    escaped = result.escaped;
    return result.text;
  }

  std::string Search(const std::vector<Key>& keys) { return Run(keys, SearchRequest()); }

  std::string Edit(const std::vector<Key>& keys, std::string_view start, int maxLength = 40,
                   std::string_view prompt = "Name: ", int row = 3, int col = 10) {
    return Run(keys, Request(start, maxLength, prompt, row, col));
  }

  // Reads `count` cells of a 25-row screen, 80 columns of two bytes: 25 * 80 * 2 = 4000. The
  // character comes first and its attribute in the byte after it, so adding `attrs`, 0 or 1, picks
  // which of the two is collected. Screens of other heights are read with RowText instead.
  static std::string Cells(const std::array<std::uint8_t, 4000>& screen, int row, int col,
                           int count, bool attrs = false) {
    std::string out;
    for (int i = 0; i < count; ++i)
      out.push_back(static_cast<char>(
          screen[static_cast<std::size_t>(platform::CellOffset(row, col + i)) + attrs]));
    return out;
  }

  // `device` belongs to the base class, so it exists before the log is built around it and
  // outlives it.
  CursorLog log{device};
  bool escaped = false;
};

// Cases are filled in by position. A case that sets a shorter field must therefore also write
// `escaped`, which is why the short-field ones read `false, 5`.
struct ScriptCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits or underscores.
  const char* name;
  std::string start;
  std::vector<Key> keys;  // ends with Enter or Escape
  // A literal ends at its first NUL, so a result holding one has to be built with its length, as
  // in std::string("a\0c", 3).
  std::string result;
  bool escaped = false;
  int maxLength = 40;
};

// googletest finds this by argument lookup and prints the case's name in a failure instead of a
// dump of its bytes.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class LineEditorScripts : public LineEditorTest,
                          public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(LineEditorScripts, GiveTheEditedText) {
  const ScriptCase& c = GetParam();
  // Set to the opposite of what is expected, so the later check passes only if the edit really
  // reported how it ended.
  escaped = !c.escaped;
  EXPECT_EQ(Edit(c.keys, c.start, c.maxLength), c.result);
  EXPECT_EQ(escaped, c.escaped);
  // A count above zero would mean the edit ended before its last key, for example on an Enter that
  // Ctrl-P should have entered as a character.
  EXPECT_EQ(device.Pending(), 0u) << "every key of the script is read, none after the last";
}

// The words begin at offsets 0, 4 and 8 and the end is offset 13. From the end, word left goes to
// 8, so X gives "one two Xthree". From the start, word right goes to 4, where Ctrl-T takes "two "
// with its blank and leaves "one three".
const std::string Three = "one two three";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    LineEditor, LineEditorScripts,
    ::testing::Values(
        ScriptCase{"EmptyEnter", "", {Enter}, ""},
        ScriptCase{"Typed", "", Typed("abc") + Enter, "abc"},
        ScriptCase{"HighCharactersAreTyped", "", Typed("\x80\xFA\x7F\xFF") + Enter, "\x80\xFA\x7F\xFF"},
        ScriptCase{"CursorStartsAfterTheStartingText", "abc", Typed("d") + Enter, "abcd"},
        ScriptCase{"LeftInserts", "abc", Left + Typed("X") + Enter, "abXc"},
        ScriptCase{"LeftStopsAtTheStart", "ab", Times(3, Left) + Typed("X") + Enter, "Xab"},
        ScriptCase{"RightStopsAtTheEnd", "abc", Right + Typed("X") + Enter, "abcX"},
        ScriptCase{"HomeThenRight", "abc", Home + (Right + Typed("X")) + Enter, "aXbc"},
        ScriptCase{"HomeThenEnd", "abc", Home + (End + Typed("X")) + Enter, "abcX"},
        ScriptCase{"Backspace", "abc", {Left, Bksp, Enter}, "ac"},
        ScriptCase{"BackspaceAtTheStart", "abc", {Home, Bksp, Enter}, "abc"},
        ScriptCase{"BackspaceEverything", "abc", Times(4, Bksp) + Typed("x") + Enter, "x"},
        ScriptCase{"Delete", "abc", {Home, Del, Right, Del, Enter}, "b"},
        ScriptCase{"DeleteAtTheEnd", "abc", {Del, Enter}, "abc"},
        ScriptCase{"Overwrite", "abc", Ins + (Home + Typed("XY")) + Enter, "XYc"},
        ScriptCase{"OverwritePastTheEndAppends", "ab", Ins + (Home + Typed("XYZ")) + Enter, "XYZ"},
        ScriptCase{"InsertTwiceInsertsAgain", "abc", Ins + (Ins + (Home + Typed("X"))) + Enter, "Xabc"},
        ScriptCase{"FullFieldTakesNoMore", "", Typed("abcdefg") + Enter, "abcde", false, 5},
        ScriptCase{"FullFieldInsertInside", "abcde", Home + Typed("X") + Enter, "abcde", false, 5},
        ScriptCase{"FullFieldOverwriteInside", "abcde", Ins + (Home + Typed("X")) + Enter, "Xbcde", false, 5},
        ScriptCase{"FullFieldOverwriteAtTheEnd", "abcde", Ins + Typed("X") + Enter, "abcde", false, 5},
        ScriptCase{"FullFieldMakesRoomAfterDelete", "abcde", {Home, Del, Ch('X'), Enter}, "Xbcde", false, 5},
        ScriptCase{"StartingTextCutToTheField", "abcdefg", {Enter}, "abcde", false, 5},
        ScriptCase{"ZeroLengthTakesNothing", "ab", Typed("xy") + Enter, "", false, 0},
        ScriptCase{"WordLeftFromTheEnd", Three, WordLeft + Typed("X") + Enter, "one two Xthree"},
        ScriptCase{"WordLeftTwice", Three, {WordLeft, WordLeft, Ch('X'), Enter}, "one Xtwo three"},
        ScriptCase{"WordLeftInsideAWord", Three, {Left, WordLeft, Ch('X'), Enter}, "one two Xthree"},
        ScriptCase{"WordLeftOverBlanks", "one   two", {WordLeft, Left, WordLeft, Ch('X'), Enter}, "Xone   two"},
        ScriptCase{"WordLeftAtTheStart", Three, {Home, WordLeft, Ch('X'), Enter}, "Xone two three"},
        ScriptCase{"ControlCharacterBelongsToItsWord", "", {Ch('a'), CtrlP, Ch('b'), Ch('c'), Ch(' '), Ch('d'),
                                                           WordLeft, WordLeft, Ch('X'), Enter}, "Xa\x02" "c d"},
        ScriptCase{"WordRight", Three, {Home, WordRight, Ch('X'), Enter}, "one Xtwo three"},
        ScriptCase{"WordRightOverBlanks", "one   two", {Home, WordRight, Ch('X'), Enter}, "one   Xtwo"},
        ScriptCase{"WordRightToTheEnd", Three, Home + Times(3, WordRight) + Typed("X") + Enter, "one two threeX"},
        ScriptCase{"CutToTheEnd", Three, {Home, WordRight, Right, CutEnd, Ch('X'), Enter}, "one tX"},
        ScriptCase{"CutToTheStart", Three, {Left, Left, CutStart, Ch('X'), Enter}, "Xee"},
        ScriptCase{"CtrlYClears", Three, {Left, CtrlY, Ch('x'), Enter}, "x"},
        ScriptCase{"CtrlTDeletesTheWordAndItsBlank", Three, {Home, WordRight, CtrlT, Enter}, "one three"},
        ScriptCase{"CtrlTFromInsideAWord", Three, {Home, Right, CtrlT, Enter}, "otwo three"},
        ScriptCase{"CtrlTOnBlanks", "one   two", {Home, Right, Right, Right, CtrlT, Enter}, "onetwo"},
        ScriptCase{"CtrlTOnTheLastWord", Three, {WordLeft, CtrlT, Ch('X'), Enter}, "one two X"},
        ScriptCase{"CtrlTAtTheEnd", Three, {CtrlT, Enter}, Three},
        ScriptCase{"CtrlRBringsBackTheStart", "abc", {Bksp, Bksp, Ch('x'), CtrlR, Ch('d'), Enter}, "abcd"},
        ScriptCase{"CtrlRBringsBackTheCutStart", "abcdefg", {CtrlY, CtrlR, Enter}, "abcde", false, 5},
        ScriptCase{"CtrlPLetter", "a", {CtrlP, Ch('b'), Ch('c'), Enter}, "a\x02" "c"},
        ScriptCase{"CtrlPCapital", "a", {CtrlP, Ch('Z'), Ch('c'), Enter}, "a\x1A" "c"},
        ScriptCase{"CtrlPAt", "a", {CtrlP, Ch('@'), Ch('c'), Enter}, std::string("a\0c", 3)},
        ScriptCase{"CtrlPBrackets", "a", {CtrlP, Ch('['), CtrlP, Ch('\\'), CtrlP, Ch(']'), CtrlP, Ch('^'),
                                          CtrlP, Ch('_'), Ch('c'), Enter}, "a\x1B\x1C\x1D\x1E\x1F" "c"},
        ScriptCase{"CtrlPEnterIsEntered", "a", {CtrlP, Enter, Ch('c'), Enter}, "a\rc"},
        ScriptCase{"CtrlPEscapeIsEntered", "a", {CtrlP, Escape, Ch('c'), Enter}, "a\x1B" "c"},
        ScriptCase{"CtrlPControlKey", "a", {CtrlP, CtrlY, Ch('c'), Enter}, "a\x19" "c"},
        ScriptCase{"CtrlPOtherKeysIgnored", "a", {CtrlP, Ch('1'), CtrlP, Ch('`'), CtrlP, Ch('{'),
                                                 CtrlP, Ch(' '), CtrlP, Ch(0xE1), Ch('c'), Enter}, "ac"},
        ScriptCase{"CtrlPExtendedKeyIgnored", "ab", {CtrlP, Home, Ch('c'), Enter}, "abc"},
        ScriptCase{"CtrlPObeysAFullField", "ab", {CtrlP, Ch('a'), Enter}, "ab", false, 2},
        ScriptCase{"CtrlPOverwrites", "abc", {Ins, Home, Right, CtrlP, Ch('a'), Enter}, "a\x01" "c"},
        ScriptCase{"OtherKeysDoNothing", "ab", {Sc(scan::F1), Sc(scan::Up), Sc(scan::Down),
                                               Sc(scan::PageUp), Sc(scan::PageDown), Ch(1), Ch(9),
                                               Ch(10), Ch(31), Ch('c'), Enter}, "abc"},
        ScriptCase{"TypedBlanksTrimmed", "", Typed("  a b  ") + Enter, "a b"},
        ScriptCase{"ControlCharactersAtTheEndsTrimmed", "", {CtrlP, Ch('a'), Ch('x'), CtrlP, Ch('b'), Enter}, "x"},
        ScriptCase{"StartingTextTrimmed", "  keep  ", {Enter}, "keep"},
        ScriptCase{"BlanksOnlyGiveEmpty", "", Typed("   ") + Enter, ""},
        ScriptCase{"EscapeGivesTheStartingText", "  keep  ", Typed("zz") + Escape, "keep", true},
        ScriptCase{"EscapeAfterCtrlY", "keep", {CtrlY, Escape}, "keep", true},
        ScriptCase{"EscapeGivesTheWholeStartingText", " abcdefg", {Escape}, "abcdefg", true, 5},
        ScriptCase{"EscapeOnEmpty", "", Typed("abc") + Escape, "", true}),
    [](const auto& instance) { return std::string(instance.param.name); });
// clang-format on

TEST_F(LineEditorTest, KeysAfterEnterStayWaiting) {
  EXPECT_EQ(Edit(Typed("ab") + Enter + Typed("c"), ""), "ab");
  // The count and KeyWaiting are checked first because ReadKeyChar takes the key out of the queue.
  EXPECT_EQ(device.Pending(), 1u);
  EXPECT_TRUE(platform::KeyWaiting());
  EXPECT_EQ(platform::ReadKeyChar(), 'c');
}

TEST_F(LineEditorTest, SearchPromptCells) {
  // Dots in colour 0x07 cover the row first, so a cell the editor should leave alone can be told
  // from one it painted.
  platform::FillAt(80, '.', 25, 1, 0x07);
  // Ctrl-P turns the c into 3, its place in the alphabet. The expected literal is split because
  // "\x03d" would be read as one hex escape, 0x3D.
  EXPECT_EQ(Search(Typed("ab") + CtrlP + Typed("c") + Typed("d") + Enter),
            "ab\x03"
            "d");
  EXPECT_FALSE(escaped);
  const auto& s = device.shown;  // as the user saw it while Enter was awaited
  EXPECT_EQ(Cells(s, 25, 1, 20), "Text to search for: ");
  EXPECT_EQ(Cells(s, 25, 1, 20, true), std::string(20, '\x1F'));
  // The control character shows as the capital C, its value plus 64. Four characters and 37 fills
  // make the 41 cells of the field.
  EXPECT_EQ(Cells(s, 25, 21, 41), "abCd" + std::string(37, '\xFA'));
  // The third cell has the control attribute, 0. It is built by count because a literal would end
  // at that byte.
  EXPECT_EQ(Cells(s, 25, 21, 41, true),
            "\x1E\x1E" + std::string(1, '\0') + std::string(38, '\x1E'));
  EXPECT_EQ(Cells(s, 25, 62, 19), std::string(19, '.')) << "the field ends at column 61";
  EXPECT_EQ(Cells(s, 25, 62, 19, true), std::string(19, '\x07'));
  // `shown` is the last flush, made before Enter was read, while this copy is taken after the
  // return. Equal arrays mean the edit erased nothing on its way out.
  std::array<std::uint8_t, 4000> now;
  platform::CopyScreenTo(now.data());
  EXPECT_EQ(now, s) << "the prompt and the field stay on screen";
}

TEST_F(LineEditorTest, FullSearchFieldShowsNoFill) {
  // Five of the 45 keys are refused. The text fills 40 cells, and the 41st keeps its fill as the
  // place where the cursor stands after a full text.
  EXPECT_EQ(Search(Typed(std::string(45, 'w')) + Enter), std::string(40, 'w'));
  EXPECT_EQ(Cells(device.shown, 25, 21, 41), std::string(40, 'w') + "\xFA");
}

TEST_F(LineEditorTest, FieldCellsAfterEditing) {
  // 160 cells are rows 3 and 4, so paint before the prompt, after the field or on the next row
  // would show.
  platform::FillAt(160, '.', 3, 1, 0x07);
  platform::EditRequest request = Request("abcdef", 5);
  request.fillChar = '_';
  // Start "abcdef", cut to 5; "b" gives way to a control character.
  EXPECT_EQ(Run({Home, Right, Del, CtrlP, Ch('z'), Enter}, request),
            "a\x1A"
            "cde");
  const auto& s = device.shown;
  EXPECT_EQ(Cells(s, 3, 1, 9), std::string(9, '.'));
  EXPECT_EQ(Cells(s, 3, 10, 6), "Name: ");
  EXPECT_EQ(Cells(s, 3, 10, 6, true), std::string(6, '\x1F'));
  // The text is "a", 0x1A, "cde": 0x1A plus 64 is Z, drawn in the control colour 0x4C. The sixth
  // cell, column 21, is the fill.
  EXPECT_EQ(Cells(s, 3, 16, 6), "aZcde_") << "maxLength + 1 cells";
  EXPECT_EQ(Cells(s, 3, 16, 6, true), "\x1E\x4C\x1E\x1E\x1E\x1E");
  EXPECT_EQ(Cells(s, 3, 22, 59), std::string(59, '.'));
  EXPECT_EQ(Cells(s, 4, 1, 80), std::string(80, '.'));
}

// The request names no fill character: blanks fill the field.
TEST_F(LineEditorTest, DeletedCellsShowTheFillAgain) {
  EXPECT_EQ(Edit({CtrlY, Enter}, "abc", 5), "");
  EXPECT_EQ(Cells(device.shown, 3, 16, 6), std::string(6, ' '));
  EXPECT_EQ(Cells(device.shown, 3, 16, 6, true), std::string(6, '\x1E'));
}

TEST_F(LineEditorTest, EachRequestHasItsOwnFill) {
  EXPECT_EQ(Search(Typed("ab") + Enter), "ab");
  // The field begins at column 21 and "ab" takes two cells, so column 23 is the first fill. In the
  // second edit the field begins at 16 and its first fill is at 18.
  EXPECT_EQ(Cells(device.shown, 25, 23, 2), "\xFA\xFA");
  EXPECT_EQ(Edit(Typed("ab") + Enter, ""), "ab");
  EXPECT_EQ(Cells(device.shown, 3, 18, 2), "  ") << "the search's fill does not stay";
}

// On row 0 the prompt follows the bottom row. The caller lays out its screen for each new
// height before the prompt and the field are drawn again; the edit goes on.
TEST_F(LineEditorTest, ANewHeightCallsBackThenDrawsThePromptOnTheNewBottomRow) {
  // 2000 cells are the whole screen of 25 rows by 80 columns.
  platform::FillAt(2000, '.', 1, 1, 0x07);
  struct Call {
    int rows;
    bool promptOnTheBottomRow;
    // Lets the vectors of calls be compared as a whole, so a missing, extra or misplaced call
    // fails the test.
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
  platform::EditRequest request = SearchRequest("ab");
  request.row = 0;
  // The calls are noted by reference; `calls` outlives the edit that runs the callback.
  request.onResize = [&calls] {
    const int rows = platform::ScreenRows();
    // Read before the callback paints, so false shows that the prompt has not yet been drawn on
    // the new bottom row. The row of dashes then goes over the places where prompt and field must
    // appear.
    calls.push_back({rows, RowText(rows).starts_with("Text to search for: ")});
    platform::FillAt(80, '-', rows, 1, 0x07);
  };
  // With the keys Run adds, the edit reads c, height 40, d, height 20, height 30, e, Enter. Text
  // typed before a change must survive it, so "ab" ends as "abcde".
  Push({Ch('c')});
  device.PushResize(40);
  Push({Ch('d')});
  device.PushResize(20);
  device.PushResize(30);
  EXPECT_EQ(Run({Ch('e'), Enter}, request), "abcde");
  EXPECT_FALSE(escaped);
  EXPECT_EQ(calls, (std::vector<Call>{{40, false}, {20, false}, {30, false}}));
  // 20 prompt characters, 5 of text and one fill make 26. The text ends in column 25, so the
  // cursor waits in column 26.
  EXPECT_EQ(RowText(30).substr(0, 26), "Text to search for: abcde\xFA");
  // substr counts from 0, so 61 is column 62, the first after the field.
  EXPECT_EQ(RowText(30).substr(61), std::string(19, '-')) << "what the callback drew stays";
  EXPECT_EQ(log.positions.back(), std::make_pair(30, 26));
}

// The same while Ctrl-P waits for its second key: the cursor never stays on a row the
// screen no longer has.
TEST_F(LineEditorTest, ANewHeightWhileCtrlPWaitsLaysOutAndDrawsAgain) {
  platform::EditRequest request = SearchRequest("ab");
  request.row = 0;
  int laidOut = 0;
  request.onResize = [&laidOut] { ++laidOut; };
  // The height changes between Ctrl-P and its letter. The A must still be taken as the second key
  // and give 1, not be typed as a letter.
  Push({Ch(16)});
  device.PushResize(12);
  EXPECT_EQ(Run({Ch('A'), Ch('c'), Enter}, request),
            "ab\x01"
            "c");
  EXPECT_EQ(laidOut, 1);
  // The control character shows as its letter, in the control colour.
  EXPECT_EQ(RowText(12).substr(0, 24), "Text to search for: abAc");
  // The log covers both heights, so the whole of it is held to the 25 rows of the start; the check
  // after it holds the last position to row 12.
  for (const auto& [row, col] : log.positions) EXPECT_LE(row, 25) << "the cursor left the screen";
  EXPECT_EQ(log.positions.back().first, 12);
}

TEST_F(LineEditorTest, WithoutACallbackANewHeightOnlyDrawsThePromptAgain) {
  // `onResize` stays unset here. The height changes before the first key, so the x is typed into a
  // field already on row 40.
  platform::EditRequest request = SearchRequest();
  request.row = 0;
  device.PushResize(40);
  EXPECT_EQ(Run(Typed("x") + Enter, request), "x");
  EXPECT_EQ(RowText(40).substr(0, 22), "Text to search for: x\xFA");
}

TEST_F(LineEditorTest, FieldIsClippedAtTheRowsEnd) {
  platform::FillAt(160, '.', 3, 1, 0x07);
  // The prompt's 8 characters put the field at column 78, which leaves three cells, 78 to 80, for
  // "abc". Clipping touches the painting only: all 8 letters are returned.
  EXPECT_EQ(Edit(Typed("abcdefgh") + Enter, "", 10, "Prompt: ", 3, 70), "abcdefgh");
  const auto& s = device.shown;
  EXPECT_EQ(Cells(s, 3, 70, 11), "Prompt: abc");
  EXPECT_EQ(Cells(s, 4, 1, 80), std::string(80, '.')) << "nothing runs on into the next row";
  // Eight characters from column 78 would put the cursor at column 86; it is held at 80.
  EXPECT_EQ(log.positions.back(), std::make_pair(3, 80)) << "the cursor stays on the row";
}

TEST_F(LineEditorTest, PromptIsClippedAtTheRowsEnd) {
  platform::FillAt(80, '.', 4, 1, 0x07);
  // Six of the prompt's 13 characters fit in columns 75 to 80. The field would begin at column 88,
  // beyond the row, yet the x typed there is still returned.
  EXPECT_EQ(Edit(Typed("x") + Enter, "", 10, "A long prompt", 3, 75), "x");
  EXPECT_EQ(Cells(device.shown, 3, 75, 6), "A long");
  EXPECT_EQ(Cells(device.shown, 4, 1, 80), std::string(80, '.'));
}

TEST_F(LineEditorTest, CursorStandsAtTheEditingPosition) {
  // Field from column 16; the starting text "abc" puts the cursor at column 19.
  Edit({Left, Home, End, Ch('d'), WordLeft, CtrlY, Enter}, "abc");
  // One entry for each wait, so seven for seven keys, and the first is the place before Left is
  // read. The d moves the end to column 20; "abcd" is one word, so word left goes back to 16, and
  // clearing the text leaves the cursor there.
  const std::vector<std::pair<int, int>> expected = {{3, 19}, {3, 18}, {3, 16}, {3, 19},
                                                     {3, 20}, {3, 16}, {3, 16}};
  EXPECT_EQ(log.positions, expected);
}

TEST_F(LineEditorTest, CursorCanStandAfterAFullField) {
  // Five characters fill columns 16 to 20, and the cursor stands on the spare cell at 21.
  Edit(Typed("abcde") + Enter, "", 5);
  EXPECT_EQ(log.positions.back(), std::make_pair(3, 21));
}

// `shown` is the shape at the last flush, while `insertState` is read after the edit has returned.
// The shape is put back on return but the insert state is not.
struct ShapeCase {
  const char* name;
  std::vector<Key> keys;  // before Enter
  CursorShape shown;
  bool insertState;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class LineEditorShapes : public LineEditorTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(LineEditorShapes, FollowTheMode) {
  // A place and a shape the edit itself does not use: it works on row 3 with a visible cursor.
  // Finding them afterwards proves they were put back.
  platform::MoveCursor(7, 33);
  platform::HideCursor();
  const ShapeCase& c = GetParam();
  Edit(c.keys + Enter, "abc");
  EXPECT_EQ(device.shownCursor, c.shown) << "while Enter was awaited";
  EXPECT_EQ(platform::KeyboardInsertState(), c.insertState);
  EXPECT_EQ(platform::CurrentCursorShape(), CursorShape::Hidden) << "put back on return";
  EXPECT_EQ(platform::CursorRow(), 7);
  EXPECT_EQ(platform::CursorColumn(), 33);
}

// Block goes with inserting and Normal with overwriting. Two presses of Ins cancel out, and Ctrl-R
// brings back the text but leaves the mode alone.
INSTANTIATE_TEST_SUITE_P(
    LineEditor, LineEditorShapes,
    ::testing::Values(
        ShapeCase{"InsertAtStart", {}, CursorShape::Block, true},
        ShapeCase{"Overwrite", {Ins}, CursorShape::Normal, false},
        ShapeCase{"BackToInsert", {Ins, Ins}, CursorShape::Block, true},
        ShapeCase{"OtherKeysKeepTheMode", {Ins, Ch('x'), Home, CtrlR}, CursorShape::Normal, false}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(LineEditorTest, EachCallStartsInInsertMode) {
  Edit({Ins, Enter}, "");
  // The second edit proves something only if the first really left the insert state off, so the
  // test stops here otherwise. X then pushes "abc" along instead of replacing the a.
  ASSERT_FALSE(platform::KeyboardInsertState());
  EXPECT_EQ(Edit({Home, Ch('X'), Enter}, "abc"), "Xabc");
  EXPECT_TRUE(platform::KeyboardInsertState());
}

TEST_F(LineEditorTest, ShapeAndPlacePutBackAfterCancel) {
  platform::MoveCursor(12, 40);
  // Ins makes the edit end with the Normal shape, so Block afterwards can only be the shape set
  // here.
  platform::SetCursorShape(CursorShape::Block);
  Edit({Ins, Ch('x'), Escape}, "");
  EXPECT_TRUE(escaped);
  EXPECT_EQ(device.shownCursor, CursorShape::Normal);
  EXPECT_EQ(platform::CurrentCursorShape(), CursorShape::Block);
  EXPECT_EQ(platform::CursorRow(), 12);
  EXPECT_EQ(platform::CursorColumn(), 40);
}

// An edit leaves the insert state as its last mode, so when tests share a process this also relies
// on SetUp starting it afresh.
TEST_F(LineEditorTest, InsertStateStartsOff) { EXPECT_FALSE(platform::KeyboardInsertState()); }

class LineEditorLength : public LineEditorTest,
                         public ::testing::WithParamInterface<std::pair<int, std::size_t>> {};

// 260 keys are more than any of the limits, so the length of the result is the limit itself. The
// empty prompt puts the field at column 1 of row 1, and the dots on row 2 would show a field that
// ran on.
TEST_P(LineEditorLength, LongestText) {
  platform::FillAt(80, '.', 2, 1, 0x07);
  const std::string result =
      Edit(Typed(std::string(260, 'x')) + Enter, "", GetParam().first, "", 1, 1);
  EXPECT_EQ(result.size(), GetParam().second);
  EXPECT_EQ(Cells(device.shown, 2, 1, 80), std::string(80, '.'))
      << "a long field is clipped to its row";
}

// Pairs of the length asked for and the length obtained: up to 254 they agree, and 255 still gives
// 254.
INSTANTIATE_TEST_SUITE_P(LineEditor, LineEditorLength,
                         ::testing::Values(std::make_pair(253, std::size_t{253}),
                                           std::make_pair(254, std::size_t{254}),
                                           std::make_pair(255, std::size_t{254})));

TEST_F(LineEditorTest, StartingTextOfMaxLengthIsKeptWhole) {
  const std::string start(254, 'y');
  // The start is 255 characters and the request allows 255, but the 254 limit also holds for a
  // starting text, so the z is dropped. The joined string is a temporary that lives until the
  // whole check is done, long enough for the view passed to Edit.
  EXPECT_EQ(Edit({Enter}, start + "z", 255, "", 1, 1), start);
}

}  // namespace
}  // namespace kova
