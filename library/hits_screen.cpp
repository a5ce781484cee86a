#include "library/hits_screen.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "index/article_menu.h"
#include "library/issue_visit.h"
#include "library/library_search.h"
#include "platform/mouse.h"
#include "platform/pick_list.h"
#include "platform/video.h"
#include "viewer/article_viewer.h"
#include "viewer/page_display.h"
#include "viewer/search.h"

namespace kova::library {

namespace {

// The menu's look, the hit in the viewer's hit colours: black on green, white on green under
// the bar.
constexpr platform::PickColours HitColours = {0x07, 0x0F, 0x0F, 0x1F, viewer::HitAttr, 0x2F};
// A hit's row: where its issue comes from, the article's title, the line's number, and the
// line, moved left so that the hit shows.
constexpr std::size_t WhereColumns = 16, TitleColumns = 18, NumberColumns = 5;
constexpr std::size_t LineColumns =
    platform::ScreenColumns - 2 - WhereColumns - TitleColumns - NumberColumns - 3;
// The search runs in slices of this many lines, for about this long between two looks at
// the keyboard: a look that finds no key waits a few milliseconds, so a short turn would
// spend most of the search waiting, and a long one would make keys wait.
constexpr std::size_t LinesPerSlice = 20000;
constexpr auto TurnLength = std::chrono::milliseconds(15);

struct KeptHit {
  std::size_t issue;
  int article;
  long line;
  std::string shown;
  std::size_t column, length;
};

// The first column of the hit's line shown in the row: the hit stands a few columns in
// when the line is too long to show from its start.
std::size_t LineStart(const KeptHit& hit) {
  if (hit.column + hit.length <= LineColumns) return 0;
  return std::min(hit.column - std::min<std::size_t>(hit.column, 8), hit.shown.size());
}

std::string Column(std::string text, std::size_t width) {
  text = text.substr(0, width);
  text.resize(width, ' ');
  return text;
}

platform::Text HitText(const LibraryRun& library, const KeptHit& hit) {
  const LibraryIssue& issue = library.issues[hit.issue];
  const auto& entry = issue.Read.issue.ArticleTable[static_cast<std::size_t>(hit.article)];
  std::string number = std::to_string(hit.line);
  number.insert(0, NumberColumns - std::min(NumberColumns, number.size()), ' ');
  return Column(ShortenFromLeft(issue.Where, WhereColumns), WhereColumns) + " " +
         Column(entry.Title, TitleColumns) + " " + number + " " +
         Column(hit.shown.substr(LineStart(hit)), LineColumns);
}

platform::PickSpan HitSpan(const KeptHit& hit) {
  const std::size_t lineAt = WhereColumns + TitleColumns + NumberColumns + 3;
  return {lineAt + hit.column - LineStart(hit), hit.length};
}

void Say(session::Session& run, const std::string& text) {
  run.Message.Set(text);
  run.Message.ToBottom();
  run.Message.Paint();
}

std::string ProgressText(const LibrarySearch& search, bool stopped, bool full) {
  const SearchProgress& p = search.Progress();
  const std::string found = std::to_string(p.Hits) + " found";
  if (full) return "^Only the first " + std::to_string(MaxListedHits) + " hits are listed.";
  if (!search.Done())
    return "Searching " + std::to_string(std::min(p.IssuesDone + 1, p.IssuesTotal)) + " of " +
           std::to_string(p.IssuesTotal) + " issues: " + found;
  if (stopped)
    return "Stopped at " + std::to_string(p.IssuesDone) + " of " + std::to_string(p.IssuesTotal) +
           " issues: " + found;
  return "Searched " + std::to_string(p.IssuesTotal) + " issues: " + found;
}

// Opens the article of `hit` on its line; what to say when it cannot.
std::string OpenHit(session::Session& run, const LibraryRun& library, const KeptHit& hit) {
  const LibraryIssue& issue = library.issues[hit.issue];
  std::string why;
  const std::unique_ptr<platform::IssueSource> files = issue.Open(why);
  if (!files) return session::ShownAsIs("Cannot be read: " + why);
  const IssueKey key = KeyOf(issue);
  const auto article = static_cast<std::uint16_t>(hit.article);
  if (library.state) library.state->NoteOpened(key, article, issue.Read.issue.ArticleCount);
  const viewer::ViewResult seen =
      viewer::ViewArticle(run, {.files = *files,
                                .fileName = issue.Read.issue.ArticleTable[article].FileName,
                                .title = index::ShownTitle(issue.Read.issue, article),
                                .issueName = issue.Where,
                                .hitLine = static_cast<std::uint16_t>(hit.line),
                                .missingEnds = false});
  if (!seen.opened) return session::ShownAsIs(seen.why);
  if (library.state) library.state->NoteLeft(key, article, seen.topLine);
  return "";
}

}  // namespace

void SearchLibrary(session::Session& run, const LibraryRun& library) {
  platform::Text text;
  const bool asked = viewer::AskSearchText(run.Message, text, [] { platform::ClearScreen(); });
  if (!asked || text.empty()) return;

  std::vector<KeptHit> hits;
  LibrarySearch search(library.issues, text, [&hits](const SearchHit& hit) {
    hits.push_back(
        {hit.Issue, hit.Article, hit.Line, std::string(hit.Shown), hit.Column, hit.Length});
    return hits.size() < MaxListedHits;
  });
  bool stopped = false;
  std::uint16_t choice = 1;
  std::string note;
  const std::string header = " Hits of \"" + text + "\" ";
  for (;;) {
    platform::SetConsoleColours(7, 0);
    platform::ClearScreen();
    const bool full = hits.size() >= MaxListedHits;
    Say(run, note.empty() ? ProgressText(search, stopped, full) : note);
    note.clear();
    platform::ForgetMouseButtons();
    platform::PickRequest request{
        .itemText = [&](std::uint16_t n) { return HitText(library, hits[n - 1u]); },
        .count = static_cast<std::uint16_t>(hits.size()),
        .left = 1,
        .top = 1,
        .right = static_cast<std::uint8_t>(platform::ScreenColumns),
        .bottom = static_cast<std::uint8_t>(std::min(platform::ScreenRows() - 1, 255)),
        .framed = true,
        .colours = HitColours,
        .header = header,
        .choice = choice,
        .mouse = true,
        .itemMark = [&](std::uint16_t n) { return HitSpan(hits[n - 1u]); },
    };
    if (!search.Done()) {
      request.work = [&](std::uint16_t& count) {
        // A turn ends early with the first hit, which should show at once.
        const auto end = std::chrono::steady_clock::now() + TurnLength;
        const bool hadHits = !hits.empty();
        bool more = true;
        do {
          more = search.Step(LinesPerSlice);
        } while (more && (hadHits || hits.empty()) && std::chrono::steady_clock::now() < end);
        count = static_cast<std::uint16_t>(hits.size());
        Say(run, ProgressText(search, stopped, hits.size() >= MaxListedHits));
        return more;
      };
    }
    const platform::PickResult result = platform::PickList(request);
    choice = std::max<std::uint16_t>(result.choice, 1);
    switch (result.exit) {
      case platform::PickExit::Leave:
        if (search.Done()) return;
        // The first Escape stops the search, and the hits stay listed.
        search.Stop();
        stopped = true;
        break;
      case platform::PickExit::Choose: note = OpenHit(run, library, hits[choice - 1u]); break;
      case platform::PickExit::Resized:
      case platform::PickExit::Key: break;
    }
  }
}

}  // namespace kova::library
