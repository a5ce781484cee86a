// What every page of the HTML export holds around its content: the head with its
// Content-Security-Policy (no script but the page's own, no style but its own sheet,
// nothing from outside), the style sheet of the screen's look, and the few lines of script
// that give the Left, Right and Escape keys to the page's links.
#pragma once

#include <string>
#include <string_view>

namespace kova::authoring {

// The text-mode palette, 0xRRGGBB, in PC colour order.
inline constexpr unsigned HtmlPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The ids of the links the keys follow: Left the previous page, Right the next, Escape the
// page above (an article's menu, an issue's library).
inline constexpr std::string_view PreviousId = "prev", NextId = "next", UpId = "up";

// The page's style sheet and script, as they stand in it.
std::string_view PageStyle();
std::string_view PageScript();
// The policy the page carries: its own style and script by hash, nothing else at all.
std::string PagePolicy();

// Appends the page's start, up to and with <body>; `titleHtml` is the title, escaped.
void AppendPageStart(std::string& out, std::string_view titleHtml);
// Appends the script and the page's end.
void AppendPageEnd(std::string& out);

}  // namespace kova::authoring
