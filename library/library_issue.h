// One issue of a library, as the walk of the library's paths found it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "index/index_file.h"
#include "platform/issue_source.h"

namespace kova::library {

struct LibraryIssue {
  // Where the issue comes from, as the library lists it and a search names it: the path
  // given, and below it the issue's folder or archive ("Run/Issue 3.zip"); for an issue in
  // a folder of an archive, the folder after the archive's name ("Run.zip/Issue 3").
  std::string Where;
  // What its index says, and what a reader of it trips on.
  index::IssueRead Read;
  // Why Enter cannot open it, in the checker's words (no index, a broken archive, a title
  // image too short, an encrypted entry); empty when it can be opened.
  std::string Broken;
  // What the source refused inside it (absolute names, ".." steps, links, devices), in the
  // checker's words; the issue still opens.
  std::vector<std::string> Refused;
  // A digest of its index's bytes: with Where, the key of its reading state.
  std::uint64_t IndexDigest = 0;
  // Opens its files afresh (a folder beneath its descriptor, an archive read again), so
  // that a library of a thousand issues holds no descriptor but the one in use; null, with
  // the reason in `why`, when it cannot.
  std::function<std::unique_ptr<platform::IssueSource>(std::string& why)> Open;

  bool Readable() const { return Broken.empty(); }
};

}  // namespace kova::library
