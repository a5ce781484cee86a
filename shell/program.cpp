#include "shell/program.h"

#include "index/article_menu.h"
#include "index/index_file.h"
#include "platform/issue_source.h"
#include "platform/mouse.h"
#include "platform/process_end.h"
#include "platform/video.h"
#include "session/screen_images.h"
#include "session/session.h"
#include "viewer/article_viewer.h"

namespace kova::shell {

namespace {

index::Issue StartUp(const platform::IssueSource& issue, session::Session& run) {
  run.Message.Set(Banner);
  const int cursorRow = platform::CursorRow();
  run.Message.Row = static_cast<std::uint16_t>(cursorRow >= 2 ? cursorRow - 1 : 1);
  run.Message.Paint();
  // Taken after the banner, so the screen put back at the end shows it.
  session::SaveScreen(run.SavedScreen);
  platform::HideCursor();
  return index::LoadIndex(issue, run);
}

void MainLoop(session::Session& run, const platform::IssueSource& issue,
              const index::Issue& contents) {
  while (!run.QuitRequested) {
    session::ShowTitleImage(run.TitleImage);
    run.Message.Set(contents.WelcomeText);
    // The screen's height may have changed since the last paint.
    run.Message.ToBottom();
    run.Message.Paint();
    index::ShowArticleMenu(run, contents);
    if (!run.QuitRequested)
      viewer::ViewArticle(
          run, {.files = issue, .fileName = contents.ArticleTable[run.ChosenArticle].FileName});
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

void RunKova() {
  // The issue is the current directory, which the command line entered.
  const platform::DirectorySource issue;
  session::Session run;
  const index::Issue contents = StartUp(issue, run);
  MainLoop(run, issue, contents);
  ShutDown(run);
}

}  // namespace kova::shell
