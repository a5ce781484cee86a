// The kit's pick list: a framed window of numbered items with a highlight bar, driven
// by the keyboard, type-ahead and the mouse.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace kova::platform {

// The text of item n (from 1). Called as often as the list likes: no side effects.
using PickItemText = Text (*)(std::uint16_t item);
using PickHook = void (*)(std::uint16_t item);

// Colours: interior, frame, header, bar, marked item, marked item under the bar, in the
// order of pick::ColourIndex.
using PickColours = std::array<std::uint8_t, 6>;

// Settings, written by the caller before a pick.
extern PickHook PickMoveHook;         // called with the highlighted item after every pass
extern std::uint8_t PickSearchMode;   // 1: typed characters move to a matching item
extern std::uint8_t PickExitKey;      // set to the key that ended the pick (0 for a button)
extern std::uint8_t PickExitCommand;  // set to the command that ended it: 8 leave, 9 choose,
                                      // 10 the screen's height changed
extern std::uint8_t PickColumns;      // items stand in this many columns; only 1 is laid out

namespace pick {
// Resized: the screen's height changed while the list was up; it closed so that its
// caller can lay the screen out again and open it anew.
constexpr std::uint8_t NoCommand = 0, Leave = 8, Choose = 9, Resized = 10;

// Where each of the PickColours goes. The frame colour also paints the scroll marks, the
// header colour the typed text.
enum ColourIndex : std::size_t { Interior, Frame, Header, Bar, MarkedItem, MarkedBar };
}  // namespace pick

// Items are numbered down the columns.
void UseVerticalPickOrder();
// With a mouse present: read its buttons too, and start its event reports for good.
void PickMouseOn();
// Puts the settings above back to their start values and forgets PickMouseOn, so every
// start of the platform begins with a fresh pick list.
void ResetPickList();

// Lets the user pick one of `count` items in the window (left, top)-(right, bottom),
// shrunk to the items. `choice` names the item highlighted first and, on return, the
// one highlighted at the end. False when the window cannot be opened (no items, or no
// room for a frame and an interior): nothing is shown and nothing changes. On return
// the screen under the window and the cursor are as they were.
bool PickList(PickItemText itemText, std::uint16_t count, std::uint8_t left, std::uint8_t top,
              std::uint8_t right, std::uint8_t bottom, bool framed, const PickColours& colours,
              std::string_view header, std::uint16_t& choice);

}  // namespace kova::platform
