// Full-screen copies of the text screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/issue_source.h"

namespace kova::session {

// A screen image on the heap, or null for none: the 4000-byte title image.
using ScreenImage = std::uint8_t*;

// A copy of the screen SaveScreen took, or none while `cells` is null.
struct ScreenCopy {
  ScreenImage cells = nullptr;
  // The rows it holds: the screen's height may change between taking it and putting it back.
  int rows = 0;
  // Taken while the user's own screen was up: putting it back returns to that screen.
  bool users = false;
};

// When `copy` is none: takes a block of ScreenRows() rows, 25 at the least (4000 bytes on
// a 25-row screen), and copies the screen into it; rows of the block below the screen are
// blanks. A copy of the user's own screen switches to the program's text screen.
void SaveScreen(ScreenCopy& copy);
// When `copy` holds one: puts it on the screen and gives the block back. A copy taken
// at another height puts back the rows both have; the screen's rows past the copy's are
// blanks. Putting the user's copy back returns to the user's screen.
void RestoreScreen(ScreenCopy& copy);
// Gives back the block of a copy, without showing it; none is nothing.
void ReleaseScreen(ScreenCopy& copy);
// Loads the title image `name` of `issue` into `image`: a 4000-byte block with the first
// 4000 bytes of the file. A file shorter than that ends the process with run-time error 100,
// a failed open, read or close with its error number.
void LoadTitleImage(const platform::IssueSource& issue, std::string_view name, ScreenImage& image);
// The same for an issue of a library, which a bad image must not end: false and why when the
// file cannot be opened or read or is shorter than 4000 bytes, `image` then none.
bool TryLoadTitleImage(const platform::IssueSource& issue, std::string_view name,
                       ScreenImage& image, std::string& why);
// Copies `image`, when there is one, onto rows 1 to 25; rows below it are blanks in
// light grey on black.
void ShowTitleImage(const std::uint8_t* image);

}  // namespace kova::session
