// The walk of the command line's paths into the issues of a library: issue folders,
// archives of one issue or of many, folders of them, archives inside archives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/library_issue.h"
#include "platform/archive_source.h"

namespace kova::library {

// How many folders or archives below a path the walk goes: a path, its series, their years,
// their issues, and a folder for each issue inside an archive of a year.
constexpr int MaxDepth = 4;
// How many entries of folders and archives the walk looks at in all. A library of a
// thousand issues with their files beside them, in folders or archives, is some tens of
// thousands; a path past that is no library but a disk (a home folder, "/"), and the walk
// stops there with a note instead of reading all of it.
constexpr std::size_t MaxEntriesLooked = 100000;

// What a path of the command line is, for the program.
enum class PathKind {
  Issue,        // an issue's folder, or an archive of one issue
  Library,      // a folder or an archive of issues
  ArticleFile,  // a regular file that is no archive: an article to show
  Missing,      // nothing there
  Unreadable,   // there, but it cannot be read, or is no folder or regular file
};

struct PathFound {
  std::string path;
  PathKind kind = PathKind::Missing;
  std::string note;  // why it is missing or unreadable
};

struct WalkLimits {
  int depth = MaxDepth;
  std::size_t entries = MaxEntriesLooked;
  platform::ArchiveLimits archive;
};

struct Collection {
  std::vector<PathFound> paths;      // one for each path, in the order given
  std::vector<LibraryIssue> issues;  // in the natural order of their Where
  std::vector<std::string> notes;    // what the walk passed over, and why
};

// Walks `paths`: each issue found is read (its index and the title image it names, no
// article), and opens afresh later. Errors become notes or broken issues; nothing ends
// the process.
Collection WalkPaths(const std::vector<std::string>& paths, const WalkLimits& limits = {});

// The order of names a person expects: "Issue 2" before "Issue 10". Runs of digits compare
// by their value, the rest ignoring the case of ASCII letters; names equal so are ordered
// by their bytes.
bool NaturalLess(std::string_view a, std::string_view b);

// The 64-bit FNV-1a digest of `bytes`.
std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t digest = 14695981039346656037ULL);

}  // namespace kova::library
