#include "shell/program.h"

#include "index/article_menu.h"
#include "index/index_file.h"
#include "platform/issue_source.h"
#include "platform/mouse.h"
#include "platform/process_end.h"
#include "platform/video.h"
#include "shell/globals.h"
#include "shell/message_line.h"
#include "shell/screen_images.h"
#include "viewer/article_viewer.h"

namespace kova::shell {

namespace {

void StartUp(const platform::IssueSource& issue) {
  SetMessageLine(Banner);
  const int cursorRow = platform::CursorRow();
  MessageRow = static_cast<std::uint16_t>(cursorRow >= 2 ? cursorRow - 1 : 1);
  PaintMessageLine();
  // Taken after the banner, so the screen put back at the end shows it.
  SaveScreen(SavedScreen);
  platform::HideCursor();
  index::LoadIndex(issue);
}

void MainLoop() {
  while (!QuitRequested) {
    ShowTitleImage();
    SetMessageLine(WelcomeText);
    // The screen's height may have changed since the last paint.
    MessageLineToBottom();
    PaintMessageLine();
    index::ShowArticleMenu();
    if (!QuitRequested) viewer::ViewArticle();
  }
}

[[noreturn]] void ShutDown() {
  platform::ShowCursor();
  platform::SetConsoleColours(7, 0);
  platform::HideMouse();
  RestoreScreen(SavedScreen);
  platform::EndProcess(0);
}

}  // namespace

void ResetProgramState() {
  index::ResetIndex();
  ResetShell();
}

void RunKova() {
  // The issue is the current directory, which the command line entered; the run never
  // returns, so the source lives as long as the index holds on to it.
  const platform::DirectorySource issue;
  StartUp(issue);
  MainLoop();
  ShutDown();
}

}  // namespace kova::shell
