// The kit's pick list: a framed window of numbered items with a highlight bar, driven
// by the keyboard, type-ahead and the mouse.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/text.h"

namespace kova::platform {

// The text of item n (from 1). Called as often as the list likes: no side effects.
using PickItemText = std::function<Text(std::uint16_t item)>;
using PickHook = std::function<void(std::uint16_t item)>;
// Work the list does while no input waits, such as a search whose hits are the items: it
// sets `count` to the items there are now (never fewer) and says whether more work is left.
using PickWork = std::function<bool(std::uint16_t& count)>;
// The columns of an item shown in the marked colours, from 0; none when `length` is 0.
struct PickSpan {
  std::size_t first = 0, length = 0;
};
using PickMark = std::function<PickSpan(std::uint16_t item)>;

// Colours: interior, frame, header, bar, marked item, marked item under the bar, in the
// order of pick::ColourIndex.
using PickColours = std::array<std::uint8_t, 6>;

namespace pick {
// Where each of the PickColours goes. The frame colour also paints the scroll marks, the
// header colour the typed text.
enum ColourIndex : std::size_t { Interior, Frame, Header, Bar, MarkedItem, MarkedBar };
}  // namespace pick

// One pick: everything the list needs, given in full each time. Items stand in one column,
// numbered down it.
struct PickRequest {
  PickItemText itemText = nullptr;
  std::uint16_t count = 0;
  // The window asked for, (left, top)-(right, bottom), shrunk to the items.
  std::uint8_t left = 0, top = 0, right = 0, bottom = 0;
  bool framed = true;
  PickColours colours = {};
  std::string_view header = {};
  // The item highlighted first.
  std::uint16_t choice = 1;
  // Typed characters move the bar to a matching item.
  bool typeAhead = false;
  // With a mouse present: read its buttons too. Its event reports start with the request,
  // whether the window opens or not, and stay on for good.
  bool mouse = false;
  // Called with the highlighted item after every pass that does not end the pick.
  PickHook onMove = nullptr;
  // Keys that end the pick as commands of the caller's (letters in either case), while no
  // typed text is pending: with type-ahead on, the same letter later in a typed text is
  // type-ahead.
  std::string_view exitKeys = {};
  // With work: the window keeps the height asked for, opens with no items as well, and
  // takes in new ones as the work finds them; the work runs until it is done or the pick
  // ends, input answered between its calls.
  PickWork work = nullptr;
  // The part of each item shown marked (a search's hit in its line); none without it.
  PickMark itemMark = nullptr;
};

// Resized: the screen's height changed while the list was up; it closed so that its
// caller can lay the screen out again and open it anew.
enum class PickExit { Leave, Choose, Resized, Key };

struct PickResult {
  // False when the window could not be opened (no items, or no room for a frame and an
  // interior): nothing was shown, and the pick counts as left with the request's choice.
  bool opened = false;
  PickExit exit = PickExit::Leave;
  // The item highlighted at the end.
  std::uint16_t choice = 0;
  // The key that ended the pick: Enter, Escape or one of the exit keys (as typed); 0 when a
  // button or a change of the screen's height ended it, or the window did not open.
  std::uint8_t exitKey = 0;
};

// Lets the user pick one of the request's items. On return the screen under the window
// and the cursor are as they were.
PickResult PickList(const PickRequest& request);

}  // namespace kova::platform
