/*
 * Feeds terminal byte sequences to a KeyDecoder and compares the events it gives back with
 * expected ones, both turned to text by Describe. The case tables run through DecodeAll, which
 * feeds the bytes at time 0, takes what comes at once, then asks again at the decoder's deadline
 * for what only the delay can settle. A second group loads the key strings of real terminal types
 * through the TERM variable and sends the same forms again. The last group feeds one decoder at
 * chosen times, where the order of Feed and Next calls and the milliseconds between them decide
 * the result.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/video.h"

namespace kova::platform::terminal {
namespace {

using namespace std::literals;

// Only the character is set. Kind, scan code and the mouse fields keep their defaults, so a
// decoder that also filled in a scan code would give a different text in Describe.
DecodedInput Ch(std::uint8_t ch) {
  DecodedInput d;
  d.input.ch = ch;
  return d;
}

// The counterpart of Ch for keys without a character: ch keeps its default here, and the two are
// never set together.
DecodedInput Scan(std::uint8_t scanCode) {
  DecodedInput d;
  d.input.scan = scanCode;
  return d;
}

// Buttons are numbered 1 for left, 2 for right and 3 for middle, which is not the order of the
// terminal's codes 0, 2 and 1. Columns and rows count from 1.
DecodedInput Mouse(int button, bool pressed, int col, int row) {
  DecodedInput d;
  d.input.kind = InputEvent::Kind::MouseButton;
  d.input.button = static_cast<std::uint8_t>(button);
  d.input.pressed = pressed;
  d.input.col = col;
  d.input.row = row;
  return d;
}

DecodedInput Press(int button, int col, int row) { return Mouse(button, true, col, row); }
DecodedInput Release(int button, int col, int row) { return Mouse(button, false, col, row); }

DecodedInput FocusOutReport() {
  DecodedInput d;
  d.input.kind = InputEvent::Kind::FocusOut;
  return d;
}

// The kind is set on the outer struct while the inner input stays at its defaults, because
// Describe calls anything left in there a stray field.
DecodedInput Flags(int flags) {
  DecodedInput d;
  d.kind = DecodedInput::Kind::KeyboardFlags;
  d.flags = flags;
  return d;
}

// Takes the row first, as the report itself does, whereas Press and Release take the column first.
// Both are plain ints, so swapped arguments compile.
DecodedInput Cursor(int row, int col) {
  DecodedInput d;
  d.kind = DecodedInput::Kind::CursorReport;
  d.row = row;
  d.col = col;
  return d;
}

// These have to stay above the case tables: objects of one source file are initialised in the
// order they are defined, and the tables copy these values when they are built.
const DecodedInput Escape = Ch(KeyEscape);
const DecodedInput Enter = Ch(KeyEnter);
const DecodedInput Backspace = Ch(KeyBackspace);
const DecodedInput FocusOut = FocusOutReport();

// Every field, so that a stray value in one the kind does not use shows too.
std::string Describe(const DecodedInput& d) {
  // Events are compared as text, so a failed expectation prints readable lists of keys and not raw
  // bytes.
  std::ostringstream s;
  const InputEvent& e = d.input;
  // The outer kind is asked first. A cursor report or flags answer carries an untouched input
  // whose kind is Key, so asking that one first would print it as a key with no code.
  if (d.kind == DecodedInput::Kind::CursorReport) {
    s << "cursor report " << d.row << ";" << d.col;
  } else if (d.kind == DecodedInput::Kind::KeyboardFlags) {
    s << "keyboard flags " << d.flags;
  } else if (e.kind == InputEvent::Kind::Key) {
    // The int{} conversions matter: a std::uint8_t goes to a stream as a character, so key 27
    // would print as a raw escape byte and 0 as a NUL.
    s << "key ch " << int{e.ch} << " scan " << int{e.scan};
  } else if (e.kind == InputEvent::Kind::FocusOut) {
    s << "focus out";
  } else {
    s << (e.pressed ? "press" : "release") << " of " << int{e.button} << " at col " << e.col
      << " row " << e.row;
  }
  // Each flag asks whether fields belonging to one kind are filled in an event of another. A press
  // at column 3 that still had ch 97 from an earlier key sets strayKey, and its text then differs
  // from the expected one.
  const bool strayKey = e.kind != InputEvent::Kind::Key && (e.ch != 0 || e.scan != 0);
  const bool strayMouse = e.kind != InputEvent::Kind::MouseButton &&
                          (e.button != 0 || e.pressed || e.col != 0 || e.row != 0);
  const bool strayReport = d.kind != DecodedInput::Kind::CursorReport && (d.row != 0 || d.col != 0);
  const bool strayFlags = d.kind != DecodedInput::Kind::KeyboardFlags && d.flags != 0;
  // A report or flags answer must leave the whole input as a blank key. Its mouse fields need no
  // mention here, since strayMouse already covers an input of kind Key.
  const bool strayInput = d.kind != DecodedInput::Kind::Input &&
                          (e.kind != InputEvent::Kind::Key || e.ch != 0 || e.scan != 0);
  if (strayKey || strayMouse || strayReport || strayFlags || strayInput)
    s << " (with stray fields)";
  return s.str();
}

// Keeps the order of the events, so comparing two such lists checks their order and number too.
std::vector<std::string> Describe(const std::vector<DecodedInput>& events) {
  std::vector<std::string> out;
  for (const DecodedInput& d : events) out.push_back(Describe(d));
  return out;
}

// Both lists hold the texts of Describe: atOnce what Next gave at time 0, afterDelay what it gave
// only once asked at the deadline.
struct Results {
  std::vector<std::string> atOnce, afterDelay;
};

// The pieces fed one after another at time 0 to a decoder for a screen of `screenRows`: what
// comes at once, then what the delay resolves. Checks that the delay empties what is held.
Results DecodeAll(const std::vector<KeyCap>& caps, const std::vector<std::string_view>& pieces,
                  int screenRows = TextRows) {
  // A new decoder for each run, so that neither held bytes nor mouse buttons still down carry over
  // from the run before.
  KeyDecoder decoder(caps);
  // Set before the first byte, because the height decides whether a mouse press lies on the screen
  // and is kept.
  decoder.SetScreenRows(screenRows);
  // Every piece comes at time 0 and nothing is taken in between. No delay passes between the
  // pieces, so a cut after an ESC must not turn it into the Escape key.
  for (std::string_view piece : pieces) decoder.Feed(piece, 0);
  Results r;
  DecodedInput d;
  while (decoder.Next(d, 0)) r.atOnce.push_back(Describe(d));
  // A deadline exists only while the decoder holds an unfinished sequence. The last byte came at
  // time 0, so the deadline must be exactly EscapeDelayMs. These checks are EXPECT and not ASSERT
  // because ASSERT can't be used in a function that returns a value.
  if (const auto deadline = decoder.Deadline()) {
    EXPECT_EQ(*deadline, EscapeDelayMs);
    while (decoder.Next(d, *deadline)) r.afterDelay.push_back(Describe(d));
  }
  // Holds on both paths: after the deadline was served, and when there was none to begin with.
  EXPECT_FALSE(decoder.Pending()) << "bytes still held after the delay";
  EXPECT_FALSE(decoder.Deadline().has_value());
  return r;
}

// One row of a table. The fields after atOnce have defaults, so a row stops at the last one it
// needs; one that sets caps or screenRows must spell out the lists before it, as {} where empty.
struct DecodeCase {
  const char* name;
  // A view made from a plain literal ends at its first NUL, so rows with a NUL among their bytes
  // use the sv suffix. The bytes aren't copied, so they must live as long as the tables, as
  // literals and namespace-scope strings do.
  std::string_view bytes;
  std::vector<DecodedInput> atOnce;
  std::vector<DecodedInput> afterDelay = {};
  // Key strings as a terminal description would give them. Empty leaves the decoder with its
  // built-in forms alone.
  std::vector<KeyCap> caps = {};
  int screenRows = TextRows;  // the screen's height as the bytes come
};

// Found by GoogleTest through the argument's namespace; without it a failure would print the
// struct as raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Decoding : public ::testing::TestWithParam<DecodeCase> {};

// The bytes whole, cut in two at every point, and one at a time all decode alike.
TEST_P(Decoding, WholeOrSplitAlike) {
  const DecodeCase& c = GetParam();
  // The expected texts are made once, since the same two lists apply to each way of cutting the
  // bytes.
  const std::vector<std::string> atOnce = Describe(c.atOnce);
  const std::vector<std::string> afterDelay = Describe(c.afterDelay);

  Results whole = DecodeAll(c.caps, {c.bytes}, c.screenRows);
  EXPECT_EQ(whole.atOnce, atOnce);
  EXPECT_EQ(whole.afterDelay, afterDelay);

  // Runs from 1 to size - 1, so neither half is empty. ESC [ A is tried as ESC then [A, and as ESC
  // [ then A; a case of one byte, such as a lone ESC, skips the loop.
  for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
    Results split = DecodeAll(c.caps, {c.bytes.substr(0, cut), c.bytes.substr(cut)}, c.screenRows);
    EXPECT_EQ(split.atOnce, atOnce) << "cut after byte " << cut;
    EXPECT_EQ(split.afterDelay, afterDelay) << "cut after byte " << cut;
  }

  // The hardest split: the decoder has to carry its state over each byte boundary, not just over
  // one.
  std::vector<std::string_view> bytes;
  for (std::size_t i = 0; i < c.bytes.size(); ++i) bytes.push_back(c.bytes.substr(i, 1));
  Results single = DecodeAll(c.caps, bytes, c.screenRows);
  EXPECT_EQ(single.atOnce, atOnce) << "one byte at a time";
  EXPECT_EQ(single.afterDelay, afterDelay) << "one byte at a time";
}

// GoogleTest takes only letters, digits and underscores in these names and wants them unique
// within one instantiation, which limits what a row's name may be.
std::string TestName(const ::testing::TestParamInfo<DecodeCase>& info) { return info.param.name; }

// clang-format off
const DecodeCase KeyCases[] = {
    {"Letters", "aZ9 ~", {Ch('a'), Ch('Z'), Ch('9'), Ch(' '), Ch('~')}},
    {"CarriageReturnAndLineFeedAreEnter", "\r\n", {Enter, Enter}},
    {"DeleteAndCtrlHAreBackspace", "\x7f\x08", {Backspace, Backspace}},
    {"ControlBytesAreThemselves", "\x01\x03\t\x1a\x1c\x1f",
     {Ch(1), Ch(3), Ch(9), Ch(26), Ch(28), Ch(31)}},
    {"NulDropped", "a\0b"sv, {Ch('a'), Ch('b')}},
    {"ArrowsBothModes", "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOB\x1bOC\x1bOD",
     {Scan(scan::Up), Scan(scan::Down), Scan(scan::Right), Scan(scan::Left),
      Scan(scan::Up), Scan(scan::Down), Scan(scan::Right), Scan(scan::Left)}},
    {"HomeAndEndOfEveryKind", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~\x1b[H\x1b[F\x1bOH\x1bOF",
     {Scan(scan::Home), Scan(scan::End), Scan(scan::Home), Scan(scan::End),
      Scan(scan::Home), Scan(scan::End), Scan(scan::Home), Scan(scan::End)}},
    {"PagesInsertDelete", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~",
     {Scan(scan::PageUp), Scan(scan::PageDown), Scan(scan::Insert), Scan(scan::Delete)}},
    {"F1ToF4BothKinds", "\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[11~\x1b[12~\x1b[13~\x1b[14~",
     {Scan(scan::F1), Scan(scan::F1 + 1), Scan(scan::F1 + 2), Scan(scan::F1 + 3),
      Scan(scan::F1), Scan(scan::F1 + 1), Scan(scan::F1 + 2), Scan(scan::F1 + 3)}},
    {"F5ToF10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
     {Scan(scan::F1 + 4), Scan(scan::F1 + 5), Scan(scan::F1 + 6), Scan(scan::F1 + 7),
      Scan(scan::F1 + 8), Scan(scan::F1 + 9)}},
    {"F11AndTheGapAreNoKeys", "\x1b[16~\x1b[23~x", {Ch('x')}},
    {"ConsoleF1ToF5AreNoKeys", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[Ex", {Ch('x')}},
    {"CtrlArrowsHomeEnd", "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F",
     {Scan(scan::CtrlLeft), Scan(scan::CtrlRight), Scan(scan::CtrlHome), Scan(scan::CtrlEnd)}},
    {"KeysAmongLetters", "a\x1b[Ab\x1bOPc\r",
     {Ch('a'), Scan(scan::Up), Ch('b'), Scan(scan::F1), Ch('c'), Enter}},
};

// A character comes out as its byte in the PC code page: C3 A9 is an accented e and gives 0x82.
// Characters without such a byte give nothing. Nor do the left arrow, the note and the house,
// whose code page bytes 0x1B, 0x0D and 0x7F would otherwise act as Escape, Enter and Backspace. A
// broken sequence is dropped, but the byte that broke it is read afresh: C3 C3 A9 still gives
// 0x82.
const DecodeCase Utf8Cases[] = {
    {"AccentedLetter", "\xc3\xa9", {Ch(0x82)}},
    {"GreekLetter", "\xce\xb1", {Ch(0xE0)}},
    {"NoBreakSpace", "\xc2\xa0", {Ch(0xFF)}},
    {"BoxDrawing", "\xe2\x95\x90", {Ch(0xCD)}},
    {"NotInCodePage", "\xe2\x82\xacx", {Ch('x')}},
    {"FourBytesNotInCodePage", "\xf0\x9f\x98\x80x", {Ch('x')}},
    {"TypedArrowIsNotEscape", "\xe2\x86\x90", {}},
    {"TypedNoteIsNotEnter", "\xe2\x99\xaa", {}},
    {"TypedHouseIsNotBackspace", "\xe2\x8c\x82", {}},
    {"LoneContinuationBytes", "\x80\xbfx", {Ch('x')}},
    {"CutShortBeforeALetter", "\xe2\x82x", {Ch('x')}},
    {"CutShortBeforeACharacter", "\xc3\xc3\xa9", {Ch(0x82)}},
    {"CutShortBeforeAnEscape", "\xc3\x1b[A", {Scan(scan::Up)}},
    {"CutShortAtTheEnd", "a\xf0\x9f\x98", {Ch('a')}, {}},
    {"Overlong", "\xc0\xaf\xc1\xbf\xe0\x80\xafx", {Ch('x')}},
    {"Surrogate", "\xed\xa0\x80x", {Ch('x')}},
    {"PastTheLastCharacter", "\xf4\x90\x80\x80\xf5\x80x", {Ch('x')}},
};

// In the SGR form, 4, 8 and 16 in the code are modifiers, 32 is motion and 64 the wheel: 30 is
// 16+8+4+2, a right button, and 81 is 64+16+1, wheel down. The X10 form adds 32 to each value, so
// # and $ (35 and 36) mean column 3, row 4. Its code 3 is a release that names no button, so each
// held button is released. Presses off the screen are dropped but releases are kept, and a column
// or row of 0 is reported just past the edge.
const DecodeCase MouseCases[] = {
    {"SgrLeftPressAndRelease", "\x1b[<0;3;4M\x1b[<0;3;4m", {Press(1, 3, 4), Release(1, 3, 4)}},
    {"SgrRightIsTwoMiddleIsThree", "\x1b[<2;10;5M\x1b[<1;11;6M",
     {Press(2, 10, 5), Press(3, 11, 6)}},
    {"SgrModifiersIgnored", "\x1b[<4;1;1M\x1b[<8;1;1M\x1b[<16;1;1M\x1b[<30;1;1m",
     {Press(1, 1, 1), Press(1, 1, 1), Press(1, 1, 1), Release(2, 1, 1)}},
    {"SgrScreenCorners", "\x1b[<0;1;1M\x1b[<0;80;25M", {Press(1, 1, 1), Press(1, 80, 25)}},
    {"SgrPressOffTheScreenDropped", "\x1b[<0;81;3M\x1b[<0;3;26M\x1b[<2;999;999M", {}},
    {"SgrReleaseOffTheScreenKept", "\x1b[<0;81;3M\x1b[<0;81;3m", {Release(1, 81, 3)}},
    {"SgrWheel", "\x1b[<64;3;3M\x1b[<65;3;3M\x1b[<81;200;3M",
     {Scan(scan::WheelUp), Scan(scan::WheelDown), Scan(scan::WheelDown)}},
    {"SgrWheelHasNoRelease", "\x1b[<64;3;3m", {}},
    {"SgrMotionDropped", "\x1b[<32;3;3M\x1b[<34;3;3M\x1b[<35;3;3M\x1b[<96;3;3M", {}},
    {"SgrOtherButtonsDropped", "\x1b[<66;3;3M\x1b[<128;3;3M\x1b[<129;3;3m\x1b[<3;3;3M", {}},
    {"SgrCodeThreeReleasesNothing", "\x1b[<0;3;3M\x1b[<3;3;3M\x1b[<3;3;3m", {Press(1, 3, 3)}},
    {"SgrMalformedDropped", "\x1b[<0;3M\x1b[<0;3;4;5M\x1b[<0;123456;4M\x1b[<0;3;4Hx", {Ch('x')}},
    {"SgrNoCellIsOffTheScreen", "\x1b[<0;0;4M\x1b[<0;0;4m", {Release(1, 81, 4)}},
    {"X10PressAndRelease", "\x1b[M #$\x1b[M##$", {Press(1, 3, 4), Release(1, 3, 4)}},
    {"X10RightIsTwoMiddleIsThree", "\x1b[M\"%%\x1b[M!&&", {Press(2, 5, 5), Press(3, 6, 6)}},
    {"X10ReleaseOfEveryButtonHeld", "\x1b[M !!\x1b[M\"!!\x1b[M#%%\x1b[M#%%",
     {Press(1, 1, 1), Press(2, 1, 1), Release(1, 5, 5), Release(2, 5, 5)}},
    {"X10ReleaseWithNoneHeldDropped", "\x1b[M#!!", {}},
    {"X10PressOffTheScreenReleaseKept", "\x1b[M q!\x1b[M#q!", {Release(1, 81, 1)}},
    {"X10HighBytesAreCells", "\x1b[M \x80!\x1b[M#\x80!", {Release(1, 96, 1)}},
    {"X10NoCellIsOffTheScreen", "\x1b[M ! \x1b[M#! ", {Release(1, 1, MaxScreenRows + 1)}},
    {"X10NoRowIsOffATallScreen", "\x1b[M ! \x1b[M#! ", {Release(1, 1, MaxScreenRows + 1)}, {}, {},
     300},
    {"X10NoRowIsOffTheTallestScreen", "\x1b[M ! \x1b[M#! ", {Release(1, 1, MaxScreenRows + 1)},
     {}, {}, MaxScreenRows},
    {"SgrRowsOfATallScreen", "\x1b[<0;3;300M\x1b[<0;3;301M\x1b[<0;3;301m",
     {Press(1, 3, 300), Release(1, 3, 301)}, {}, {}, 300},
    // The height the decoder is given, not the video memory's.
    {"SgrRowsOfALowScreen", "\x1b[<0;3;12M\x1b[<0;3;13M\x1b[<0;3;13m",
     {Press(1, 3, 12), Release(1, 3, 13)}, {}, {}, MinScreenRows},
    {"X10ModifiersIgnored", "\x1b[M0!!\x1b[M;!!", {Press(1, 1, 1), Release(1, 1, 1)}},
    {"X10Wheel", "\x1b[M`!!\x1b[Ma!!", {Scan(scan::WheelUp), Scan(scan::WheelDown)}},
    {"X10MotionDropped", "\x1b[M@!!\x1b[MC!!", {}},
    {"X10TakesAnyByte", "\x1b[M\x1b!!x", {Ch('x')}},
};

// No key runs on past its final byte.
const std::string OverLongSequence = "\x1b[" + std::string(40, '1') + "~x";

// A sequence that is no key is swallowed up to its final byte, so none of it turns up as typed
// letters. A control byte inside one ends it and still counts as a key: ESC [ 01 O gives 1 and
// then O. A cursor report needs exactly two numbers from 1 up, of at most five digits, so 99999
// passes while 0, 123456 and a third number do not.
const DecodeCase SequenceCases[] = {
    {"UnknownCsiDroppedWhole", "\x1b[1;5Ax\x1b[xy", {Ch('x'), Ch('y')}},
    {"PasteMarksDropped", "\x1b[200~hi\x1b[201~", {Ch('h'), Ch('i')}},
    {"TerminalAnswersDropped", "\x1b[?62;22c\x1b[Ix", {Ch('x')}},
    {"FocusOutDeliveredFocusInDropped", "\x1b[I\x1b[O\x1b[I", {FocusOut}},
    {"FocusOutAmongKeysAndButtons", "a\x1b[<0;3;24M\x1b[Ob\x1b[O",
     {Ch('a'), Press(1, 3, 24), FocusOut, Ch('b'), FocusOut}},
    // Only the bare report is one; "ESC [" typed and then "O" cannot be told from it.
    {"FocusOutWithParametersDropped", "\x1b[1O\x1b[?Ox", {Ch('x')}},
    {"FocusOutCutShortIsNone", "\x1b[\x01O", {Ch(1), Ch('O')}},
    {"UnknownSs3Dropped", "\x1bOx\x1bO5Py", {Ch('y')}},
    {"OverLongSequenceDroppedToItsEnd", OverLongSequence, {Ch('x')}},
    {"CursorReport", "\x1b[12;40R", {Cursor(12, 40)}},
    {"CursorReportLargest", "\x1b[99999;00001R", {Cursor(99999, 1)}},
    {"ShiftF3ReadsAsACursorReport", "\x1b[1;2R", {Cursor(1, 2)}},
    {"CursorReportAmongKeys", "a\x1b[3;4Rb", {Ch('a'), Cursor(3, 4), Ch('b')}},
    {"NoCursorReport", "\x1b[0;4R\x1b[3R\x1b[3;4;5R\x1b[123456;4R\x1b[?3;4Rx", {Ch('x')}},
    {"ParametersCutShortByTheDelayDropped", "\x1b[1;", {}, {}},
    {"MouseCutShortByTheDelayDropped", "\x1b[<0;3;4", {}, {}},
    {"X10CutShortByTheDelayDropped", "\x1b[M !", {}, {}},
    {"OverLongCutShortByTheDelayDropped", std::string_view(OverLongSequence).substr(0, 38), {}, {}},
    {"ParametersCutShortByAKey", "\x1b[1;\x1b[A\x1b[2\x03", {Scan(scan::Up), Ch(3)}},
    {"IntroducersCutShortByAKey", "\x1b[\x01\x1bO\r", {Ch(1), Enter}},
};

// ESC within the delay of what follows it, as a key comes: Alt and a character is none.
const DecodeCase EscapeCases[] = {
    {"EscAlone", "\x1b", {}, {Escape}},
    {"AltLetters", "a\x1bx\x1bQ\x1b \x1b~\x1b" "1\x1b\\b", {Ch('a'), Ch('b')}},
    {"AltCharacters", "\x1b\xc3\xa9\x1b\xe2\x82\xac\x1b\xe2\x86\x90x", {Ch('x')}},
    {"AltCharacterCutShortByTheDelay", "\x1b\xe2\x82", {}, {Escape}},
    {"AltCsiIntroducerAloneDropped", "\x1b[", {}, {}},
    {"AltSs3IntroducerAloneDropped", "\x1bO", {}, {}},
    {"AltStringIntroducerAloneDropped", "\x1b]", {}, {}},
    {"EscThenControlBytes", "\x1b\r\x1b\x7f\x1b\x01\x1b\x00x"sv,
     {Escape, Enter, Escape, Backspace, Escape, Ch(1), Escape, Ch('x')}},
    {"EscThenBrokenUtf8", "\x1b\x80x\x1b\xc3y\x1b\xc0\xafz",
     {Escape, Ch('x'), Escape, Ch('y'), Escape, Ch('z')}},
    {"EscEsc", "\x1b\x1b", {Escape}, {Escape}},
    {"EscBeforeArrow", "\x1b\x1b[A", {Escape, Scan(scan::Up)}},
    {"EscBeforeAltLetter", "\x1b\x1bx", {Escape}},
    {"EscBeforeString", "\x1b\x1b]11;rgb:0/0/0\a\x1b\x1bP0$r\x1b\\", {Escape, Escape}},
};

// A control string past every bound the decoder keeps for a sequence.
const std::string LongString = "\x1b]52;c;" + std::string(1000, 'Q') + "\ax";

const DecodeCase StringCases[] = {
    {"OscAnswerEndedBySt", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\x", {Ch('x')}},
    {"OscAnswerEndedByBel", "\x1b]10;rgb:0000/0000/0000\ax", {Ch('x')}},
    {"EveryKindOfString", "\x1bP1$r0m\x1b\\\x1bX sos \x1b\\\x1b^pm\x1b\\\x1b_apc\x1b\\x",
     {Ch('x')}},
    {"BelEndsOnlyAnOsc", "\x1bPa\ab\x1b\\x\x1b_\a\x1b\\y", {Ch('x'), Ch('y')}},
    {"StringsBackToBackAmongKeys", "a\x1b]0;t\a\x1b]1;u\x1b\\\x1b[Ab",
     {Ch('a'), Scan(scan::Up), Ch('b')}},
    {"ControlBytesInsideDropped", "\x1b]0;\r\x7f\x01\x1b\\\x1bP\r\x7f\a\x1b\\x", {Ch('x')}},
    {"LongStringDroppedToItsEnd", LongString, {Ch('x')}},
    {"StringCutShortByAKey", "\x1b]11;rgb:ff\x1b[A\x1bPq\x1bOPx",
     {Scan(scan::Up), Scan(scan::F1), Ch('x')}},
    {"StringCutShortByTheDelayDropped", "\x1b]11;rgb:ffff/ff", {}, {}},
    {"TerminatorCutShortByTheDelayDropped", "\x1b_apc\x1b", {}, {}},
    {"LongStringCutShortByTheDelayDropped", std::string_view(LongString).substr(0, 900), {}, {}},
};

// The description's strings come on top of the built-in forms and win where both have the same
// bytes: with kend as ESC [ 1 ~, that sequence is End and no longer Home. When two names share
// bytes, the order of the caps list doesn't decide: kbs beats kcub1 although it comes second. A
// string that begins a longer one waits for the next byte or the delay. Strings that would hide a
// letter, a lone ESC, a cursor report or a mouse report are ignored.
const DecodeCase DescriptionCases[] = {
    {"BackspaceIsCtrlH", "\x08\x7f", {Backspace, Backspace}, {}, {{"kbs", "\x08"}}},
    {"HomeAsTheVariantHasIt", "\x1b[1~\x1b[H", {Scan(scan::Home), Scan(scan::Home)}, {},
     {{"khome", "\x1b[1~"}}},
    {"DescriptionWinsOverAVariant", "\x1b[1~\x1b[4~", {Scan(scan::End), Scan(scan::End)}, {},
     {{"kend", "\x1b[1~"}}},
    {"KeypadEnter", "\x1bOM", {Enter}, {}, {{"kent", "\x1bOM"}}},
    {"KeypadCorners", "\x1bOw\x1bOy\x1bOq\x1bOs",
     {Scan(scan::Home), Scan(scan::PageUp), Scan(scan::End), Scan(scan::PageDown)}, {},
     {{"ka1", "\x1bOw"}, {"ka3", "\x1bOy"}, {"kc1", "\x1bOq"}, {"kc3", "\x1bOs"}}},
    // Function keys whose first three bytes already make a sequence.
    {"ConsoleFunctionKeys", "\x1b[[A\x1b[[E",
     {Scan(scan::F1), Scan(scan::F1 + 4)}, {}, {{"kf1", "\x1b[[A"}, {"kf5", "\x1b[[E"}}},
    {"CtrlKeysOfTheDescription", "\x1bOd\x1bOc\x1b[7^\x1b[8^",
     {Scan(scan::CtrlLeft), Scan(scan::CtrlRight), Scan(scan::CtrlHome), Scan(scan::CtrlEnd)}, {},
     {{"kLFT5", "\x1bOd"}, {"kRIT5", "\x1bOc"}, {"kHOM5", "\x1b[7^"}, {"kEND5", "\x1b[8^"}}},
    {"ControlByteKey", "\x08", {Scan(scan::Left)}, {}, {{"kcub1", "\x08"}}},
    {"FirstNameWinsTheSameBytes", "\x08", {Backspace}, {}, {{"kcub1", "\x08"}, {"kbs", "\x08"}}},
    {"ShorterKeyWaitsForTheLonger", "\x1b[[", {}, {Scan(scan::Left)},
     {{"kcub1", "\x1b[["}, {"kf1", "\x1b[[A"}}},
    {"ShorterKeyBeforeAnotherByte", "\x1b[[x\x1b[[A",
     {Scan(scan::F1), Ch('x'), Scan(scan::Left)}, {},
     {{"kcub1", "\x1b[[A"}, {"kf1", "\x1b[["}}},
    {"UnusableStringsIgnored", "k\x1b[1;2R\x1b[M !!\x1bOw\x1bOy\x1b[3~\x1b",
     {Ch('k'), Cursor(1, 2), Press(1, 1, 1), Scan(scan::Delete)}, {Escape},
     {{"kcuu1", "k"}, {"kbs", "\x1b"}, {"kf3", "\x1b[1;2R"}, {"kf4", "\x1b[M"}, {"kdch1", nullptr},
      {"kich1", ""}, {"kfoo", "\x1bOw"}, {nullptr, "\x1bOy"}}},
};

// The progressive keyboard protocol's forms (ESC [ code ; modifiers u), each the key its
// older form gives: a lone Escape at once, with no delay to wait out.
const DecodeCase ProtocolCases[] = {
    {"EscapeAtOnce", "\x1b[27u", {Escape}},
    {"EscapeWithShiftOrCtrlOrAsAPress", "\x1b[27;2u\x1b[27;5u\x1b[27;1:1u", {Escape, Escape, Escape}},
    {"EnterTabBackspace", "\x1b[13u\x1b[9u\x1b[127u\x1b[8;5u",
     {Enter, Ch('\t'), Backspace, Backspace}},
    {"CtrlEnterAndCtrlBackspace", "\x1b[13;5u\x1b[127;5u", {Enter, Backspace}},
    {"ShiftTabNoKeyAsItsOlderForm", "\x1b[9;2ux", {Ch('x')}},
    {"CtrlLettersAsControlBytes", "\x1b[99;5u\x1b[67;5u\x1b[97;6u\x1b[91;5u",
     {Ch(3), Ch(3), Ch(1), Escape}},
    {"CtrlOtherCharacters", "\x1b[50;5u\x1b[51;5u\x1b[55;5u\x1b[56;5u\x1b[47;5u\x1b[49;5u",
     {Escape, Ch(0x1F), Backspace, Ch(0x1F), Ch('1')}},
    {"CharactersAsThemselves", "\x1b[115u\x1b[83;2u\x1b[233u\x1b[9552;1u",
     {Ch('s'), Ch('S'), Ch(0x82), Ch(0xCD)}},
    {"LockBitsPlayNoPart", "\x1b[27;65u\x1b[115;129u\x1b[99;197u", {Escape, Ch('s'), Ch(3)}},
    {"AltAndTheOtherShiftsDropped", "\x1b[27;3u\x1b[120;3u\x1b[99;7u\x1b[120;9u\x1b[120;17u"
     "\x1b[120;33ux", {Ch('x')}},
    {"KeypadDigitsAndSigns", "\x1b[57399u\x1b[57408u\x1b[57409u\x1b[57413u\x1b[57416u",
     {Ch('0'), Ch('9'), Ch('.'), Ch('+'), Ch(',')}},
    {"KeypadEnterAndMoves", "\x1b[57414u\x1b[57419u\x1b[57422u\x1b[57423u\x1b[57426u",
     {Enter, Scan(scan::Up), Scan(scan::PageDown), Scan(scan::Home), Scan(scan::Delete)}},
    {"KeypadBeginNoKey", "\x1b[57427ux", {Ch('x')}},
    {"KeysWithoutACharacterDropped", "\x1b[57358u\x1b[57376u\x1b[57441;2ux", {Ch('x')}},
    {"ReleaseDroppedRepeatKept", "\x1b[27;1:3u\x1b[115;1:2u", {Ch('s')}},
    {"AlternatesAndTextPassedOver", "\x1b[97:65;2;65u\x1b[27;1;27u", {Ch('a'), Escape}},
    {"MalformedDropped", "\x1b[u\x1b[;5u\x1b[27;0u\x1b[2 7u\x1b[123456ux", {Ch('x')}},
    {"FlagsAnswer", "\x1b[?0u\x1b[?1u\x1b[?31u", {Flags(0), Flags(1), Flags(31)}},
    {"FlagsAnswerAmongKeys", "a\x1b[?1u\x1b[27ub", {Ch('a'), Flags(1), Escape, Ch('b')}},
    {"LegacyFormsUnchanged", "\x1b[A\x1b[6~\x1bOB\x1b[1;5D",
     {Scan(scan::Up), Scan(scan::PageDown), Scan(scan::Down), Scan(scan::CtrlLeft)}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Protocol, Decoding, ::testing::ValuesIn(ProtocolCases), TestName);
// Each table is an instantiation of its own, so a failure reads like
// Keys/Decoding.WholeOrSplitAlike/Letters and a case name has to be unique only within its table.
INSTANTIATE_TEST_SUITE_P(Keys, Decoding, ::testing::ValuesIn(KeyCases), TestName);
INSTANTIATE_TEST_SUITE_P(Utf8, Decoding, ::testing::ValuesIn(Utf8Cases), TestName);
INSTANTIATE_TEST_SUITE_P(Mouse, Decoding, ::testing::ValuesIn(MouseCases), TestName);
INSTANTIATE_TEST_SUITE_P(Sequences, Decoding, ::testing::ValuesIn(SequenceCases), TestName);
INSTANTIATE_TEST_SUITE_P(Escapes, Decoding, ::testing::ValuesIn(EscapeCases), TestName);
INSTANTIATE_TEST_SUITE_P(Strings, Decoding, ::testing::ValuesIn(StringCases), TestName);
INSTANTIATE_TEST_SUITE_P(Description, Decoding, ::testing::ValuesIn(DescriptionCases), TestName);

// Each name the decoder takes, given bytes of its own, gives its key.
TEST(KeyDecoderDescription, EveryNameItsKey) {
  // Filled completely before any c_str() is taken below. A growing vector moves its strings, and
  // one as short as these may keep its characters inside the object, so earlier pointers would
  // dangle.
  std::vector<std::string> sequences;
  for (std::size_t i = 0; i < std::size(KeyCapNames); ++i)
    sequences.push_back("\x1b[" + std::to_string(100 + i) + "~");
  std::vector<KeyCap> caps;
  std::string bytes;
  // The numbers start at 100, where the decoder has no built-in keys, so a sequence can give its
  // key only through the description. Each has three digits and ends in a tilde, so none is the
  // start of another and nothing waits for the delay.
  for (std::size_t i = 0; i < sequences.size(); ++i) {
    caps.push_back({KeyCapNames[i], sequences[i].c_str()});
    bytes += sequences[i];
  }
  // clang-format off
  const std::vector<DecodedInput> expected = {
      Backspace, Enter, Scan(scan::Up), Scan(scan::Down), Scan(scan::Left), Scan(scan::Right),
      Scan(scan::PageUp), Scan(scan::PageDown), Scan(scan::Home), Scan(scan::End),
      Scan(scan::Insert), Scan(scan::Delete),
      Scan(59), Scan(60), Scan(61), Scan(62), Scan(63),
      Scan(64), Scan(65), Scan(66), Scan(67), Scan(68),
      Scan(scan::Home), Scan(scan::PageUp), Scan(scan::End), Scan(scan::PageDown),
      Scan(scan::CtrlLeft), Scan(scan::CtrlRight), Scan(scan::CtrlHome), Scan(scan::CtrlEnd),
  };
  // clang-format on
  ASSERT_EQ(std::size(KeyCapNames), expected.size());
  // The bytes stand in the order of KeyCapNames, so the event at a given place belongs to the name
  // at that place. A name added to KeyCapNames needs its key at the same position in the expected
  // list.
  const Results r = DecodeAll(caps, {bytes});
  EXPECT_EQ(r.atOnce, Describe(expected));
  EXPECT_TRUE(r.afterDelay.empty());
}

// What today's emulators send for the PC's keys, whatever the TERM they run under says;
// every form must give its key with the description of each terminal type loaded.
struct SentForm {
  // Shown through SCOPED_TRACE, since one test walks through the whole table.
  const char* name;
  std::string_view bytes;
  // All of them are due at once; a form that left something to the delay would fail.
  std::vector<DecodedInput> keys;
};

// clang-format off
const SentForm SentForms[] = {
    {"ArrowsNormalMode", "\x1b[A\x1b[B\x1b[C\x1b[D",
     {Scan(scan::Up), Scan(scan::Down), Scan(scan::Right), Scan(scan::Left)}},
    {"ArrowsApplicationMode", "\x1bOA\x1bOB\x1bOC\x1bOD",
     {Scan(scan::Up), Scan(scan::Down), Scan(scan::Right), Scan(scan::Left)}},
    {"PageUpPageDown", "\x1b[5~\x1b[6~", {Scan(scan::PageUp), Scan(scan::PageDown)}},
    {"InsertDelete", "\x1b[2~\x1b[3~", {Scan(scan::Insert), Scan(scan::Delete)}},
    {"HomeEndNumbered", "\x1b[1~\x1b[4~", {Scan(scan::Home), Scan(scan::End)}},
    {"HomeEndNumberedOtherKind", "\x1b[7~\x1b[8~", {Scan(scan::Home), Scan(scan::End)}},
    {"HomeEndNormalMode", "\x1b[H\x1b[F", {Scan(scan::Home), Scan(scan::End)}},
    {"HomeEndApplicationMode", "\x1bOH\x1bOF", {Scan(scan::Home), Scan(scan::End)}},
    {"CtrlArrowsHomeEnd", "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F",
     {Scan(scan::CtrlLeft), Scan(scan::CtrlRight), Scan(scan::CtrlHome), Scan(scan::CtrlEnd)}},
    {"FunctionKeysOneToFour", "\x1bOP\x1bOQ\x1bOR\x1bOS",
     {Scan(scan::F1), Scan(scan::F1 + 1), Scan(scan::F1 + 2), Scan(scan::F1 + 3)}},
    {"FunctionKeysFiveToTen", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
     {Scan(scan::F1 + 4), Scan(scan::F1 + 5), Scan(scan::F1 + 6), Scan(scan::F1 + 7),
      Scan(scan::F1 + 8), Scan(scan::F1 + 9)}},
    {"BackspaceEitherByte", "\x7f\x08", {Backspace, Backspace}},
    // Keys the PC has no code for go whole: no Escape, no letters of them.
    {"OtherModifiedKeysSwallowed",
     "\x1b[1;2A\x1b[1;3B\x1b[1;5A\x1b[5;5~\x1b[3;2~\x1b[1;2P\x1b[24~\x1b[99~\x1b[200~x",
     {Ch('x')}},
};
// clang-format on

// The terminal types whose descriptions lack or differ in the key strings these forms have.
const char* const TerminalTypes[] = {"vt100", "vt220", "linux", "xterm", "screen"};

// The parameter is a terminal type. TERM belongs to the whole process, so the fixture puts the old
// value back after each test.
class KeysUnderTerminalType : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // Copied into a string before setenv, which may invalidate the pointer getenv returned.
    if (const char* term = std::getenv("TERM")) savedTerm_ = term;
    ::setenv("TERM", GetParam(), 1);
    // The qualified name is needed: inside this member, a plain SetUp would find the fixture's own
    // function. If the type is unknown the ASSERT ends the setup and GoogleTest skips the test
    // body, but TearDown still runs.
    ASSERT_TRUE(terminal::SetUp(STDERR_FILENO))
        << "no " << GetParam() << " in the terminal database";
    // The description's strings, as the presenter hands them over.
    const TermCaps caps = ReadTermCaps();
    // Copies the entries but not the strings they point to, which have to stay valid until the
    // test is over.
    caps_.assign(caps.keys.begin(), caps.keys.end());
  }
  void TearDown() override {
    // An empty savedTerm_ means there was no TERM to keep, so the variable is removed. A TERM that
    // was set but empty is treated the same way.
    if (savedTerm_.empty()) {
      ::unsetenv("TERM");
    } else {
      ::setenv("TERM", savedTerm_.c_str(), 1);
    }
  }

  std::vector<KeyCap> caps_;

 private:
  std::string savedTerm_;
};

// The terminal's own key strings may differ from what is sent here. They must neither hide a
// built-in form nor leave it waiting as the start of a longer string, hence the checks that
// afterDelay is empty.
TEST_P(KeysUnderTerminalType, EveryFormGivesItsKey) {
  for (const SentForm& form : SentForms) {
    SCOPED_TRACE(form.name);
    const std::vector<std::string> keys = Describe(form.keys);
    Results whole = DecodeAll(caps_, {form.bytes});
    EXPECT_EQ(whole.atOnce, keys);
    EXPECT_TRUE(whole.afterDelay.empty());

    // Repeated byte by byte, because a longer string from the description can change what the
    // decoder does when it has seen only part of a form.
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < form.bytes.size(); ++i) bytes.push_back(form.bytes.substr(i, 1));
    Results single = DecodeAll(caps_, bytes);
    EXPECT_EQ(single.atOnce, keys) << "one byte at a time";
    EXPECT_TRUE(single.afterDelay.empty()) << "one byte at a time";
  }
}

// The description's own strings stay what it says they are.
TEST_P(KeysUnderTerminalType, DescriptionStringsGiveTheirKeys) {
  // clang-format off
  const struct {
    const char* name;
    DecodedInput key;
  } Meanings[] = {
      {"kcuu1", Scan(scan::Up)},     {"kcud1", Scan(scan::Down)},  {"kcub1", Scan(scan::Left)},
      {"kcuf1", Scan(scan::Right)},  {"kpp", Scan(scan::PageUp)},  {"knp", Scan(scan::PageDown)},
      {"khome", Scan(scan::Home)},   {"kend", Scan(scan::End)},    {"kich1", Scan(scan::Insert)},
      {"kdch1", Scan(scan::Delete)}, {"kf1", Scan(scan::F1)},      {"kf4", Scan(scan::F1 + 3)},
      {"kf5", Scan(scan::F1 + 4)},   {"kf10", Scan(scan::F1 + 9)}, {"kbs", Backspace},
      {"kent", Enter},
  };
  // clang-format on
  int found = 0;
  // Each string the loaded description really has is sent back alone and must give the key of its
  // name.
  for (const auto& m : Meanings) {
    // Wrapping k.name in a string_view makes this compare characters; two const char pointers
    // would compare addresses. Each entry of caps_ must have a name for this.
    const auto named = std::find_if(caps_.begin(), caps_.end(), [&](const KeyCap& k) {
      return std::string_view(k.name) == m.name;
    });
    // Has to come before the next line, which reads through the iterator.
    ASSERT_NE(named, caps_.end()) << "no key string " << m.name << " in the table";
    const char* sequence = named->sequence;
    // The table lists a name even when the terminal type has no string for it; the entry is then
    // null or empty and there is nothing to send.
    if (sequence == nullptr || *sequence == '\0') continue;
    ++found;
    SCOPED_TRACE(m.name);
    Results r = DecodeAll(caps_, {sequence});
    // The vector type is written out so that the list overload of Describe is chosen even for a
    // single key.
    EXPECT_EQ(r.atOnce, Describe(std::vector<DecodedInput>{m.key}));
    EXPECT_TRUE(r.afterDelay.empty());
  }
  // Guards against a pass in which nearly every name was skipped.
  EXPECT_GE(found, 5) << "the description has hardly any key strings";
}

// The type serves as the test's name unchanged, which works for names such as vt100. One with a
// hyphen would first need it replaced, as GoogleTest rejects that character.
std::string TerminalTypeName(const ::testing::TestParamInfo<const char*>& info) {
  return info.param;
}

INSTANTIATE_TEST_SUITE_P(Real, KeysUnderTerminalType, ::testing::ValuesIn(TerminalTypes),
                         TerminalTypeName);

// The decoder fed as the presenter feeds it, at the times the bytes come.
class KeyDecoderTiming : public ::testing::Test {
 protected:
  // Takes everything due at nowMs: events already finished and, once the deadline is reached,
  // whatever the held bytes come to.
  std::vector<std::string> Take(std::int64_t nowMs) {
    std::vector<std::string> out;
    DecodedInput d;
    while (decoder_.Next(d, nowMs)) out.push_back(Describe(d));
    return out;
  }
  // Having only the list form, it reads Events({Escape}) as a list of one, where
  // Describe({Escape}) could pick the overload for a single event.
  static std::vector<std::string> Events(const std::vector<DecodedInput>& events) {
    return Describe(events);
  }

  // Built without key strings, so only the built-in forms apply. GoogleTest makes a new fixture
  // for each test, so it starts with nothing held.
  KeyDecoder decoder_;
};

TEST_F(KeyDecoderTiming, EscapeAtTheDeadlineNotBefore) {
  decoder_.Feed("\x1b", 1000);
  EXPECT_EQ(decoder_.Deadline(), 1000 + EscapeDelayMs);
  // The deadline itself counts as passed: one millisecond earlier gives nothing, the exact time
  // gives Escape.
  EXPECT_TRUE(Take(1000 + EscapeDelayMs - 1).empty());
  EXPECT_EQ(Take(1000 + EscapeDelayMs), Events({Escape}));
  EXPECT_FALSE(decoder_.Deadline().has_value());
  EXPECT_FALSE(decoder_.Pending());
}

TEST_F(KeyDecoderTiming, EachByteWithinTheDelayMovesTheDeadline) {
  decoder_.Feed("\x1b", 0);
  decoder_.Feed("[", 20);
  // Counted from the latest byte at 20, not from the ESC at 0. The gaps of 20 used here assume
  // that EscapeDelayMs is longer than that.
  EXPECT_EQ(decoder_.Deadline(), 20 + EscapeDelayMs);
  EXPECT_TRUE(Take(30).empty());
  decoder_.Feed("A", 40);
  EXPECT_EQ(Take(40), Events({Scan(scan::Up)}));
  EXPECT_FALSE(decoder_.Deadline().has_value());
}

TEST_F(KeyDecoderTiming, BytesAfterTheDelayStartAfresh) {
  // The presenter did not poll in time; the ESC resolves as it would have.
  decoder_.Feed("\x1b", 0);
  // No Next call came in between, so Feed itself has to settle the overdue ESC before it adds the
  // new bytes. Otherwise the three would join into an Up key.
  decoder_.Feed("[A", EscapeDelayMs);
  EXPECT_EQ(Take(EscapeDelayMs), Events({Escape, Ch('['), Ch('A')}));
}

TEST_F(KeyDecoderTiming, AltIsAKeyWithinTheDelayEscapeAfterIt) {
  decoder_.Feed("\x1b", 0);
  // One millisecond inside the delay, ESC and x are an Alt key and vanish together. The second
  // pair, a full delay apart, gives two keys.
  decoder_.Feed("x", EscapeDelayMs - 1);
  EXPECT_TRUE(Take(100).empty());
  decoder_.Feed("\x1b", 200);
  decoder_.Feed("x", 200 + EscapeDelayMs);
  EXPECT_EQ(Take(200 + EscapeDelayMs), Events({Escape, Ch('x')}));
}

TEST_F(KeyDecoderTiming, CutShortSequenceResolvesAtTheDeadline) {
  decoder_.Feed("x\x1b[1;", 0);
  // A finished key is handed out while the bytes after it stay held.
  EXPECT_EQ(Take(0), Events({Ch('x')}));
  EXPECT_TRUE(decoder_.Pending());
  // Unlike a lone ESC, a sequence that has begun gives no event when its time runs out; its bytes
  // are simply dropped.
  EXPECT_TRUE(Take(EscapeDelayMs).empty());
  EXPECT_FALSE(decoder_.Pending());
  decoder_.Feed("5D", 100);
  EXPECT_EQ(Take(100), Events({Ch('5'), Ch('D')})) << "the rest comes too late to be a key";
}

TEST_F(KeyDecoderTiming, StringHeldWhileItsBytesKeepComing) {
  decoder_.Feed("\x1b]11;rgb:", 0);
  decoder_.Feed("ffff/ffff", 20);
  decoder_.Feed("/ffff\x1b", 40);
  // The ESC at 40 may be half of the terminator, so it moves the deadline like any other byte of
  // the string.
  EXPECT_EQ(decoder_.Deadline(), 40 + EscapeDelayMs);
  EXPECT_TRUE(Take(40 + EscapeDelayMs - 1).empty());
  // The backslash completes the terminator begun in the previous piece, and x is then an ordinary
  // key.
  decoder_.Feed("\\x", 60);
  EXPECT_EQ(Take(60), Events({Ch('x')}));
  EXPECT_FALSE(decoder_.Pending());
}

TEST_F(KeyDecoderTiming, StringCutShortEndsAtTheDeadline) {
  decoder_.Feed("\x1b]11;rgb:ff", 0);
  EXPECT_TRUE(decoder_.Pending());
  EXPECT_EQ(decoder_.Deadline(), EscapeDelayMs);
  // The string's start is dropped without an Escape, although it began with an ESC byte.
  EXPECT_TRUE(Take(EscapeDelayMs).empty());
  EXPECT_FALSE(decoder_.Pending());
  decoder_.Feed("ff/q", 100);
  EXPECT_EQ(Take(100), Events({Ch('f'), Ch('f'), Ch('/'), Ch('q')}))
      << "after the delay the bytes are keys again";
}

TEST_F(KeyDecoderTiming, NoDeadlineWithNothingHeld) {
  decoder_.Feed("ab\x1b[A", 0);
  // Three finished keys are still waiting to be taken here, but a deadline exists only for
  // unfinished bytes.
  EXPECT_FALSE(decoder_.Deadline().has_value());
  decoder_.Feed("\x1b", 10);
  decoder_.Feed("", 30);
  EXPECT_EQ(decoder_.Deadline(), 10 + EscapeDelayMs) << "no bytes, no later deadline";
  // Keys fed at time 0 and never taken come out first, in order, ahead of the Escape that the
  // delay settles.
  EXPECT_EQ(Take(10 + EscapeDelayMs), Events({Ch('a'), Ch('b'), Scan(scan::Up), Escape}));
}

TEST_F(KeyDecoderTiming, FourKibibytesAtOnceInOrder) {
  const std::string unit = "a\x1b[A\xc3\xa9\x1b[<0;3;4M\x1b[<0;3;4m\x1b[12;40R\r\x1b[M !!\x1b[M#!!";
  // One unit is 45 bytes and nine events. The X10 release at its end gives just one event, because
  // the SGR pair before it has already let its button go.
  const std::vector<DecodedInput> unitEvents = {
      Ch('a'),        Scan(scan::Up), Ch(0x82),       Press(1, 3, 4),   Release(1, 3, 4),
      Cursor(12, 40), Enter,          Press(1, 1, 1), Release(1, 1, 1),
  };
  std::string bytes;
  std::vector<DecodedInput> expected;
  // Goes on until there is more than 4096 bytes, so the second Feed is never empty: 91 units make
  // 4095, and one more brings it to 4140 bytes and 828 events.
  while (bytes.size() <= 4096) {
    bytes += unit;
    expected.insert(expected.end(), unitEvents.begin(), unitEvents.end());
  }
  // One full read, and the rest of its last unit in the next.
  decoder_.Feed(std::string_view(bytes).substr(0, 4096), 0);
  // The cut falls after the letter a of the last unit, and the remaining 44 bytes follow one
  // millisecond later.
  decoder_.Feed(std::string_view(bytes).substr(4096), 1);
  // Nothing was taken between the two feeds, so the decoder must have queued the events of the
  // whole first read without losing or reordering any.
  EXPECT_EQ(Take(1), Events(expected));
  EXPECT_FALSE(decoder_.Pending());
}

}  // namespace
}  // namespace kova::platform::terminal
