#include "library/issue_visit.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "index/article_menu.h"
#include "index/index_file.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/video.h"
#include "session/screen_images.h"
#include "viewer/article_viewer.h"

namespace kova::library {

namespace {

using Code = index::Problem::Code;

// The problem of the index that keeps the issue from opening; null when there is none.
const index::Problem* IndexFailure(const index::IssueRead& read) {
  for (const index::Problem& problem : read.problems) {
    switch (problem.code) {
      case Code::IndexNotThere:
      case Code::IndexCannotOpen:
      case Code::IndexReadFailed:
      case Code::IndexCloseFailed: return &problem;
      default: break;
    }
  }
  return nullptr;
}

bool ImageNamedAndThere(const index::IssueRead& read) {
  if (read.issue.TitleImageName.empty()) return false;
  for (const index::Problem& problem : read.problems)
    if (problem.code == Code::TitleImageNotThere) return false;
  return true;
}

// The issue's title image for as long as the visit lasts.
struct TitleImage {
  session::ScreenImage cells = nullptr;
  TitleImage() = default;
  TitleImage(const TitleImage&) = delete;
  TitleImage& operator=(const TitleImage&) = delete;
  ~TitleImage() { platform::HeapGive(cells, platform::ScreenBlockBytes); }
};

// The screen behind the menu: the title image, or a blank screen where the issue has none,
// so that nothing of the library shows through; the note, when there is one, else the
// welcome text.
void PaintBehindMenu(session::Session& run, const TitleImage& image, const std::string& note,
                     const index::Issue& issue) {
  if (image.cells != nullptr) {
    session::ShowTitleImage(image.cells);
  } else {
    platform::SetConsoleColours(7, 0);
    platform::ClearScreen();
  }
  run.Message.Set(note.empty() ? issue.WelcomeText : note);
  run.Message.ToBottom();
  run.Message.Paint();
}

}  // namespace

IssueKey KeyOf(const LibraryIssue& issue) {
  // By its absolute path, so that a library opened from another directory, or by another
  // spelling of its path, finds its state.
  std::string where = platform::AbsolutePath(issue.Where);
  return {where.empty() ? issue.Where : std::move(where), issue.IndexDigest};
}

bool VisitIssue(session::Session& run, const LibraryIssue& issue, ReadingState* state,
                std::string& why) {
  const std::unique_ptr<platform::IssueSource> files = issue.Open(why);
  if (!files) return false;
  // Read afresh: the issue may have changed since the library was walked.
  const index::IssueRead read = index::ReadIndex(*files);
  if (const index::Problem* failure = IndexFailure(read)) {
    why = failure->text;
    return false;
  }
  TitleImage image;
  if (ImageNamedAndThere(read)) {
    std::string imageWhy;
    if (!session::TryLoadTitleImage(*files, read.issue.TitleImageName, image.cells, imageWhy)) {
      why = "title image \"" + read.issue.TitleImageName + "\" " + imageWhy;
      return false;
    }
  }

  const IssueKey key = KeyOf(issue);
  const int count = read.issue.ArticleCount;
  std::optional<RememberedPlace> place;
  if (state) place = state->Remembered(key);
  std::uint16_t first = 1;
  if (place && place->Article >= 1 && place->Article <= count)
    first = static_cast<std::uint16_t>(place->Article);
  std::string note;
  for (;;) {
    PaintBehindMenu(run, image, note, read.issue);
    note.clear();
    index::ShowArticleMenu(run, read.issue, first);
    if (run.QuitRequested) break;
    const std::uint16_t chosen = run.ChosenArticle;
    first = chosen;
    const bool remembered = place && place->Article == chosen;
    if (state) state->NoteOpened(key, chosen, count);
    const viewer::ViewResult seen =
        viewer::ViewArticle(run, {.files = *files,
                                  .fileName = read.issue.ArticleTable[chosen].FileName,
                                  .title = index::ShownTitle(read.issue, chosen),
                                  .issueName = issue.Where,
                                  .topLine = remembered ? place->TopLine : 0,
                                  .missingEnds = false});
    if (!seen.opened) {
      note = session::ShownAsIs(seen.why);
      continue;
    }
    place = RememberedPlace{chosen, seen.topLine};
    if (state) state->NoteLeft(key, chosen, seen.topLine);
  }
  // Leaving the issue's menu returns to the library; only leaving the library ends the run.
  run.QuitRequested = false;
  return true;
}

}  // namespace kova::library
