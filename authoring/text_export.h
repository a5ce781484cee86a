// Articles and title images written out as UTF-8 text: plain, or coloured with the SGR
// sequences of the screen's 256-colour rendering. With `ice`, the coloured text shows an
// attribute's bit 7 as a bright background instead of as blink.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kova::authoring {

enum class ExportStyle { Text, Ansi };

// Writes each file in the article format (or standard input, for "-" or an empty list) to
// `outFd` as UTF-8. A file that cannot be read: one line on `errFd` naming it and why,
// the others still written, and the result is 66; otherwise 0. When the output cannot be
// written, one line on `errFd` and 74.
int ExportArticles(const std::vector<std::string>& files, ExportStyle style, int outFd, int errFd,
                   bool ice = false);

// Writes a 4000-byte title image as 25 coloured lines (plain lines for Text); of a longer
// file the first 4000 bytes, with a note on `errFd`. 66 when it cannot be read, 65 when it
// is shorter than 4000 bytes, 74 when the output cannot be written, else 0.
int ExportTitleImage(const std::string& file, ExportStyle style, int outFd, int errFd,
                     bool ice = false);

// One stored article line as it is written, line end included, appended to `out`.
void AppendExportLine(std::string& out, std::string_view line, ExportStyle style, bool ice = false);
// The same as a string of its own.
std::string ExportLine(std::string_view line, ExportStyle style, bool ice = false);

}  // namespace kova::authoring
