// What the exports read from the command line: a file, or standard input for "-", named in
// their messages; and a title image file read whole. Shared by the text, ANSI and HTML
// exports, so that each file is opened, named and reported on one way.
#pragma once

#include <string>

namespace kova::authoring {

// The exit codes of the exports, as sysexits names them.
inline constexpr int ExitDataError = 65;   // a title image too short
inline constexpr int ExitNoInput = 66;     // a file that cannot be read
inline constexpr int ExitCantCreate = 73;  // output that cannot be made
inline constexpr int ExitIoError = 74;     // output that cannot be written

// The descriptor to read `name` from: standard input for "-", else the file opened; -1
// with errno set.
int OpenInput(const std::string& name);
// The same, as a descriptor of the caller's own, for a reader that closes what it reads.
int OpenOwnInput(const std::string& name);
// Closes what OpenInput gave, but never standard input.
void CloseInput(int fd);
// How the messages name `name`.
std::string InputName(const std::string& name);

// "kova: NAME: why" for the errno `error`, on `errFd`.
void Complain(int errFd, const std::string& name, int error);

// Reads the title image `file` into `image`: its first 4000 bytes, with a note on `errFd`
// when it is longer. 0; 66 when it cannot be read, 65 when it is shorter than 4000 bytes,
// each with its line on `errFd`.
int ReadTitleImageFile(const std::string& file, std::string& image, int errFd);

}  // namespace kova::authoring
