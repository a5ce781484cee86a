// Full-screen copies of the text screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/issue_source.h"

namespace kova::session {

// A screen image on the heap, or null for none: the 4000-byte title image, or a copy of
// the screen SaveScreen took.
using ScreenImage = std::uint8_t*;

// When `image` is none: takes a block of ScreenRows() rows, 25 at the least (4000 bytes on
// a 25-row screen), and copies the screen into it; rows of the block below the screen are
// blanks. The first copy is the user's own screen, so taking it switches to the program's
// text screen.
void SaveScreen(ScreenImage& image);
// When `image` holds a copy: puts it on the screen and gives the block back. A copy taken
// at another height puts back the rows both have; the screen's rows past the copy's are
// blanks. Putting the user's copy back returns to the user's screen.
void RestoreScreen(ScreenImage& image);
// Gives back the block of a copy SaveScreen took, without showing it; none is nothing.
void ReleaseScreen(ScreenImage& image);
// Loads the title image `name` of `issue` into `image`: a 4000-byte block with the first
// 4000 bytes of the file. A file shorter than that ends the process with run-time error 100,
// a failed open, read or close with its error number.
void LoadTitleImage(const platform::IssueSource& issue, std::string_view name, ScreenImage& image);
// Copies `image`, when there is one, onto rows 1 to 25; rows below it are blanks in
// light grey on black.
void ShowTitleImage(const std::uint8_t* image);

// Forgets which copy is the user's screen, as the process starts.
void ResetScreenImages();

}  // namespace kova::session
