/*
 * Lists a library's issues one to a row, and opens the one chosen or searches them all.
 * ShowLibrary runs a loop: it clears the screen, sets the message line, waits in PickList and acts
 * on the exit that returns, until the reader leaves. Visits and searches draw over the list, so
 * each round paints it again from the start. The reading state, when there is one, is changed by
 * them and read back for the rows' marks.
 */
#include "library/library_screen.h"

#include <algorithm>
#include <string>

#include "index/article_menu.h"
#include "library/hits_screen.h"
#include "library/issue_visit.h"
#include "platform/mouse.h"
#include "platform/pick_list.h"
#include "platform/video.h"

namespace kova::library {

namespace {

// The list's interior: the screen's width within the frame.
constexpr auto ItemWidth = static_cast<std::size_t>(platform::ScreenColumns - 2);

// Cuts as well as pads: a longer text loses its end, so the columns after it stay in line.
std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string CountText(const LibraryIssue& issue) {
  if (!issue.Readable()) return "";
  const int count = issue.Read.issue.ArticleCount;
  return std::to_string(count) + (count == 1 ? " article" : " articles");
}

bool IsRead(const LibraryRun& library, const LibraryIssue& issue, const IssueKey& key) {
  return library.state != nullptr && issue.Readable() &&
         library.state->IsRead(key, issue.Read.issue.ArticleCount);
}

// What the message line says of the highlighted issue.
std::string AboutIssue(const LibraryIssue& issue) {
  if (!issue.Readable()) return session::ShownAsIs("Cannot be read: " + issue.Broken);
  return issue.Read.issue.WelcomeText;
}

void Say(session::Session& run, const std::string& text) {
  run.Message.Set(text);
  run.Message.ToBottom();
  run.Message.Paint();
}

void SaveState(session::Session& run, const LibraryRun& library) {
  if (library.state == nullptr || library.place == nullptr) return;
  const std::string note = SaveReadingState(*library.state, *library.place);
  if (!note.empty()) Say(run, note);
}

// Opens issue n; false with the message line saying why when it cannot be read.
bool Open(session::Session& run, const LibraryRun& library, std::uint16_t n) {
  const LibraryIssue& issue = library.issues[n - 1u];
  // For a broken issue the && below stops before VisitIssue, so the reason must already be here;
  // otherwise VisitIssue fills it in when it fails.
  std::string why = issue.Broken;
  if (issue.Readable() && VisitIssue(run, issue, library.state, why)) {
    SaveState(run, library);
    return true;
  }
  Say(run, session::ShownAsIs("Cannot be read: " + why));
  return false;
}

}  // namespace

// Keeps the end of the path, which tells issues of one folder apart: at width 16,
// "Library/Run/Issue 3.zip" becomes "...n/Issue 3.zip". Up to width 3 there is room for dots only,
// and width - 3 could wrap below zero.
std::string ShortenFromLeft(std::string_view where, std::size_t width) {
  if (where.size() <= width) return std::string(where);
  if (width <= 3) return std::string(width, '.');
  return "..." + std::string(where.substr(where.size() - (width - 3)));
}

platform::Text LibraryItemText(const LibraryIssue& issue, bool read, std::size_t width) {
  const char mark = !issue.Readable() ? static_cast<char>(BrokenMark)
                    : read            ? static_cast<char>(ReadMark)
                                      : ' ';
  std::string count = CountText(issue);
  // Aligns the count to the right; sizes are unsigned, so a count wider than its column must not
  // reach the subtraction.
  count.insert(0, CountColumns > count.size() ? CountColumns - count.size() : 0, ' ');
  std::string row =
      Padded(issue.Read.issue.MenuHeader, HeaderColumns) + " " + mark + " " + count + "  ";
  if (row.size() < width) row += ShortenFromLeft(issue.Where, width - row.size());
  return platform::CutText(row, width);
}

// The library must hold at least one issue: the first round reads issues[0] for the message line.
// Choices count from 1, indexes from 0.
void ShowLibrary(session::Session& run, const LibraryRun& library) {
  const auto count = static_cast<std::uint16_t>(library.issues.size());
  const std::string header = " " + std::to_string(count) + (count == 1 ? " issue " : " issues ");
  std::uint16_t choice = 1;
  std::string note = library.firstNote;
  // The issues' keys, made once: a key is an absolute path, and every row drawn asks for one.
  std::vector<IssueKey> keys;
  keys.reserve(library.issues.size());
  for (const LibraryIssue& issue : library.issues) keys.push_back(KeyOf(issue));
  for (;;) {
    platform::SetConsoleColours(7, 0);
    platform::ClearScreen();
    Say(run, note.empty() ? AboutIssue(library.issues[choice - 1u]) : note);
    // A note lasts one round; the next shows the highlighted issue's text again.
    note.clear();
    platform::ForgetMouseButtons();
    const platform::PickResult result = platform::PickList({
        .itemText =
            [&library, &keys](std::uint16_t n) {
              const LibraryIssue& issue = library.issues[n - 1u];
              return LibraryItemText(issue, IsRead(library, issue, keys[n - 1u]), ItemWidth);
            },
        .count = count,
        .left = 1,
        .top = 1,
        .right = static_cast<std::uint8_t>(platform::ScreenColumns),
        // The list's places are bytes: on a screen past 256 rows it keeps to the first 255.
        .bottom = static_cast<std::uint8_t>(std::min(platform::ScreenRows() - 1, 255)),
        .framed = true,
        .colours = index::MenuColours,
        .header = header,
        .choice = choice,
        .typeAhead = true,
        .mouse = true,
        .onMove = [&](std::uint16_t n) { Say(run, AboutIssue(library.issues[n - 1u])); },
        .exitKeys = "S/",
    });
    choice = result.choice;
    switch (result.exit) {
      case platform::PickExit::Leave: return;
      case platform::PickExit::Resized: break;
      case platform::PickExit::Choose:
        // Open has put the reason on the message line; it is kept as the note, or the next round
        // would paint the issue's text over it.
        if (!Open(run, library, choice)) note = run.Message.Text;
        break;
      case platform::PickExit::Key:
        // Both exit keys, S and /, come here. Hits opened during the search change the reading
        // state, hence the save after it.
        SearchLibrary(run, library);
        SaveState(run, library);
        break;
    }
  }
}

}  // namespace kova::library
