/*
 * Runs the reader in one of three ways: an issue with its menu, a single article, or a library.
 * Each entry point owns one session, which carries the message line, the saved screen, the chosen
 * article and the quit request between the steps. StartUp comes first because it saves the screen
 * that ShutDown restores, and ShutDown ends the process, so no entry point returns.
 */
#include "shell/program.h"

#include "index/article_menu.h"
#include "index/index_file.h"
#include "library/library_screen.h"
#include "platform/issue_source.h"
#include "platform/mouse.h"
#include "platform/process_end.h"
#include "platform/video.h"
#include "session/screen_images.h"
#include "session/session.h"
#include "viewer/article_viewer.h"

namespace kova::shell {

namespace {

// The banner over the command line, and the user's screen taken.
void StartUp(session::Session& run) {
  run.Message.Set(Banner);
  const int cursorRow = platform::CursorRow();
  // With the cursor on row 10 the banner goes on row 9; on row 1 it stays on row 1, never row 0.
  run.Message.Row = static_cast<std::uint16_t>(cursorRow >= 2 ? cursorRow - 1 : 1);
  run.Message.Paint();
  // Taken after the banner, so the screen put back at the end shows it.
  session::SaveScreen(run.SavedScreen);
  platform::HideCursor();
}

void MainLoop(session::Session& run, const platform::IssueSource& issue,
              const index::Issue& contents, std::string_view issueName) {
  while (!run.QuitRequested) {
    session::ShowTitleImage(run.TitleImage);
    run.Message.Set(contents.WelcomeText);
    // The screen's height may have changed since the last paint.
    run.Message.ToBottom();
    run.Message.Paint();
    index::ShowArticleMenu(run, contents);
    // The menu may itself set the quit request; the article number is then not used and the loop
    // ends.
    if (!run.QuitRequested) {
      const std::uint16_t chosen = run.ChosenArticle;
      viewer::ViewArticle(run, {.files = issue,
                                .fileName = contents.ArticleTable[chosen].FileName,
                                .title = index::ShownTitle(contents, chosen),
                                .issueName = issueName});
    }
  }
}

[[noreturn]] void ShutDown(session::Session& run) {
  platform::ShowCursor();
  platform::SetConsoleColours(7, 0);
  platform::HideMouse();
  session::RestoreScreen(run.SavedScreen);
  platform::EndProcess(0);
}

}  // namespace

void RunKova(const platform::IssueSource& issue, std::string_view issueName) {
  session::Session run;
  StartUp(run);
  // Read once, after the screen is saved; each round of the loop reuses these contents.
  const index::Issue contents = index::LoadIndex(issue, run);
  MainLoop(run, issue, contents, issueName);
  ShutDown(run);
}

void RunArticle(int dirFd, const std::string& name, std::string_view dirName) {
  const platform::DirectorySource files(dirFd);
  session::Session run;
  StartUp(run);
  run.Message.ToBottom();
  // No menu titles it: a print is titled by the file's name.
  viewer::ViewArticle(run, {.files = files, .fileName = name, .title = name, .issueName = dirName});
  ShutDown(run);
}

void RunLibrary(const std::vector<library::LibraryIssue>& issues,
                const library::StatePlace& place) {
  session::Session run;
  StartUp(run);
  library::LoadedState loaded = library::LoadReadingState(place);
  // A note about the place wins over one from loading; only one is shown first.
  std::string firstNote = place.Note.empty() ? loaded.Note : place.Note;
  library::ShowLibrary(run, {.issues = issues,
                             .state = place.On ? &loaded.State : nullptr,
                             .place = &place,
                             .firstNote = std::move(firstNote)});
  ShutDown(run);
}

}  // namespace kova::shell
