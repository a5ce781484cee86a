/*
 * Writes HTML pages for a single article, a single title image, or a whole library. For a library,
 * each issue that opens gets a folder of its own, where IssueExport writes the article pages and
 * then the issue's index; the library's index comes last, once it is known which issues have pages
 * to link to. Input that cannot be read is reported and remembered as ExitNoInput while the work
 * goes on, but output that cannot be made or written stops the export at once.
 */
#include "authoring/html_export.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "authoring/export_input.h"
#include "authoring/html_names.h"
#include "authoring/html_output.h"
#include "authoring/html_page.h"
#include "authoring/html_text.h"
#include "authoring/html_title_screen.h"
#include "authoring/issue_bytes.h"
#include "authoring/library_grep.h"
#include "index/article_menu.h"
#include "platform/text_file.h"

namespace kova::authoring {

namespace {

// Each folder's own page (the library's, an issue's), and where an issue's page links up.
constexpr std::string_view IndexPage = "index.html", LibraryPage = "../index.html";

void Say(int errFd, const std::string& place, std::string_view why) {
  WriteAll(errFd, "kova: " + place + ": " + Shown(why) + "\n");
}

std::string Escaped(std::string_view utf8) {
  std::string html;
  AppendHtmlUtf8(html, utf8);
  return html;
}

std::string Glyphs(std::string_view bytes) {
  std::string html;
  AppendHtmlGlyphs(html, bytes);
  return html;
}

// Ends a page's file: written whole and closed, or the error that stopped it.
int FinishFile(PageOut& out, int fd) {
  // The descriptor is closed whether or not the flush succeeded. An error from close counts only
  // after a good flush, so the first failure is the one reported.
  const bool written = out.Flush(true);
  const int error = written ? 0 : out.Error();
  if (::close(fd) != 0 && written) return errno;
  return error;
}

// Opens article `n`'s file for reading, or says why it cannot be, in the words the library's
// search uses.
bool OpenArticle(const platform::IssueSource& source, const index::Issue& menu, int n,
                 platform::TextFile& text, std::string& why) {
  const platform::Text& name = menu.ArticleTable[static_cast<std::size_t>(n)].FileName;
  if (name.empty()) {
    why = "article " + std::to_string(n) + " has no file name";
    return false;
  }
  const platform::LookUp found = source.Look(name);
  if (!found.There()) {
    why = index::WhyNotThere(found.found);
    return false;
  }
  if (!text.Open(source, name)) {
    why = std::string("cannot be opened: ") + std::strerror(errno);
    return false;
  }
  return true;
}

// The title image's 4000 bytes, or none where the issue has none; false, with why, for one
// that is there but cannot be read whole.
bool ReadImage(const platform::IssueSource& source, const index::Issue& menu, std::string& image,
               std::string& why) {
  image.clear();
  // An issue without a title image is no error: the result is true and `image` stays empty, which
  // tells the caller to draw the screen without one.
  if (menu.TitleImageName.empty() || !source.Look(menu.TitleImageName).There()) return true;
  const int fd = source.Open(menu.TitleImageName);
  const bool read = fd >= 0 && ReadUpTo(fd, platform::ScreenImageBytes, image);
  // Saved before close, which may change errno.
  const int error = errno;
  if (fd >= 0) ::close(fd);
  if (!read) {
    why = std::string("title image cannot be read: ") + std::strerror(error);
  } else if (image.size() < platform::ScreenImageBytes) {
    why = "title image is " + std::to_string(image.size()) + " bytes, not 4000";
  } else {
    return true;
  }
  // A partial image is dropped, so after a failure the caller can still draw the title screen as
  // if there were no image.
  image.clear();
  return false;
}

// Writes one issue's pages into its folder. The constructor claims all the article page names
// before anything is written, because a page links to the next one, which does not exist yet. It
// keeps references to the issue, source and folder, so these must outlive it.
class IssueExport {
 public:
  IssueExport(const library::LibraryIssue& issue, const platform::IssueSource& source,
              const OutputFolder& folder, bool ice, int errFd)
      : issue_(issue),
        menu_(issue.Read.issue),
        source_(source),
        folder_(folder),
        ice_(ice),
        errFd_(errFd) {
    // The index name is handed over first because TitlePage writes a file of that name into the
    // same folder.
    FolderNames names({std::string(IndexPage)});
    // The count comes from the issue's menu, so it is capped to keep the index within
    // ArticleTable.
    for (int n = 1; n <= std::min<int>(menu_.ArticleCount, index::MaxArticles); ++n) {
      pages_.push_back(names.Claim(menu_.ArticleTable[static_cast<std::size_t>(n)].FileName,
                                   "article-" + std::to_string(n), ".html"));
    }
  }

  int Run() {
    for (int n = 1; n <= static_cast<int>(pages_.size()); ++n) {
      // Only a failure of the output stops the loop; an article that cannot be read returns 0 here
      // and is remembered in unread_.
      if (const int stop = Article(n); stop != 0) return stop;
    }
    return TitlePage();
  }

 private:
  int Article(int n) {
    // pages_ counts from 0 and ArticleTable from 1. Of three articles, the last has n = 3 and at =
    // 2: its previous page is pages_[1], and its next is empty because 3 < 3 is false.
    const std::size_t at = static_cast<std::size_t>(n) - 1;
    ArticlePage page{
        .headingHtml = menu_.MenuHeader.empty() ? Escaped(ArticlePlace(issue_.Where, {}))
                                                : Glyphs(menu_.MenuHeader),
        .titleHtml = Glyphs(index::ArticleItemText(menu_, static_cast<std::uint16_t>(n))),
        .previous = n > 1 ? pages_[at - 1] : std::string(),
        .next = at + 1 < pages_.size() ? pages_[at + 1] : std::string(),
        .up = std::string(IndexPage),
        .ice = ice_};
    const int fd = folder_.CreateFile(pages_[at]);
    if (fd < 0) return CannotMake(pages_[at]);
    PageOut out(fd);
    platform::TextFile text;
    text.KeepReadErrors();
    std::string why;
    // The page is written even when the article cannot be opened, with the reason in its place, so
    // links from the menu and the neighbouring pages still lead somewhere.
    if (OpenArticle(source_, menu_, n, text, why)) {
      const int error = WriteArticlePage(page, text, out);
      text.Close();
      // An error returned by the page writer takes precedence over a read error kept by `text`.
      // Either one is reported, but the page is still finished below.
      if (error != 0 || text.ReadError() != 0)
        why = std::strerror(error != 0 ? error : text.ReadError());
    } else {
      WriteUnreadablePage(page, why, out);
    }
    if (!why.empty()) {
      Say(errFd_, ArticlePlace(issue_.Where, menu_.ArticleTable[at + 1].FileName), why);
      unread_ = true;
    }
    return Finish(out, fd, pages_[at]);
  }

  int TitlePage() {
    std::string image, why;
    // A bad image leaves `image` empty, and the title page is drawn all the same.
    if (!ReadImage(source_, menu_, image, why)) {
      Say(errFd_, ArticlePlace(issue_.Where, {}), why);
      unread_ = true;
    }
    TitleScreen screen;
    if (!DrawTitleScreen(menu_, image, screen, why)) {
      Say(errFd_, ArticlePlace(issue_.Where, {}), why);
      return ExitCantCreate;
    }
    const int fd = folder_.CreateFile(IndexPage);
    if (fd < 0) return CannotMake(IndexPage);
    PageOut out(fd);
    WriteTitlePage({.issue = menu_,
                    .screen = screen,
                    .articles = pages_,
                    .whereHtml = Escaped(ArticlePlace(issue_.Where, {})),
                    .up = std::string(LibraryPage),
                    .ice = ice_},
                   out);
    if (const int stop = Finish(out, fd, IndexPage); stop != 0) return stop;
    // Reached only when all output succeeded, so a write error outranks unreadable input in the
    // exit code.
    return unread_ ? ExitNoInput : 0;
  }

  // Reads errno, so it must be called straight after the failed CreateFile.
  int CannotMake(std::string_view name) {
    Say(errFd_, folder_.PathOf(name), std::string("cannot be made: ") + std::strerror(errno));
    return ExitCantCreate;
  }

  int Finish(PageOut& out, int fd, std::string_view name) {
    if (const int error = FinishFile(out, fd); error != 0) {
      Say(errFd_, folder_.PathOf(name), std::strerror(error));
      return ExitIoError;
    }
    return 0;
  }

  const library::LibraryIssue& issue_;
  const index::Issue& menu_;
  const platform::IssueSource& source_;
  const OutputFolder& folder_;
  bool ice_;
  int errFd_;
  // Article n's page name is at n - 1; names only, relative to the issue's folder.
  std::vector<std::string> pages_;
  // Set by an unreadable article or title image; it turns the final result into ExitNoInput.
  bool unread_ = false;
};

}  // namespace

int ExportHtmlArticle(const std::string& file, bool ice, int outFd, int errFd) {
  // `text` closes the descriptor it adopts, so standard input has to come as a duplicate.
  const int fd = OpenOwnInput(file);
  if (fd < 0) {
    Complain(errFd, InputName(file), errno);
    return ExitNoInput;
  }
  platform::TextFile text;
  text.KeepReadErrors();
  text.Adopt(fd);
  PageOut out(outFd);
  ArticlePage page;
  page.headingHtml = Escaped(ArticlePlace(InputName(file), {}));
  page.ice = ice;
  const int error = WriteArticlePage(page, text, out);
  text.Close();
  // Checked before the read errors: when both reading and writing fail, the result is 74, not 66.
  if (!out.Flush(true)) {
    Complain(errFd, "standard output", out.Error());
    return ExitIoError;
  }
  if (error != 0 || text.ReadError() != 0) {
    Complain(errFd, InputName(file), error != 0 ? error : text.ReadError());
    return ExitNoInput;
  }
  return 0;
}

int ExportHtmlImage(const std::string& file, bool ice, int outFd, int errFd) {
  std::string image;
  // The reason is already on errFd by now, and nothing has gone to outFd.
  if (const int read = ReadTitleImageFile(file, image, errFd); read != 0) return read;
  PageOut out(outFd);
  WriteImagePage(Escaped(ArticlePlace(InputName(file), {})),
                 {reinterpret_cast<const std::uint8_t*>(image.data()), image.size()}, ice, out);
  if (!out.Flush(true)) {
    Complain(errFd, "standard output", out.Error());
    return ExitIoError;
  }
  return 0;
}

int ExportHtmlLibrary(std::span<const library::LibraryIssue> issues,
                      const HtmlExportRequest& request, int errFd) {
  OutputFolder root;
  std::string why;
  if (!root.OpenRoot(request.outDir, request.force, why)) {
    Say(errFd, ArticlePlace(request.outDir, {}), why);
    return ExitCantCreate;
  }
  FolderNames folders({std::string(IndexPage)});
  // Both run parallel to `issues`. An issue that is skipped keeps an empty page and has its
  // problem filled in, and the library page gets both.
  std::vector<std::string> pages(issues.size()), problems(issues.size());
  int result = 0;
  for (std::size_t i = 0; i < issues.size(); ++i) {
    const library::LibraryIssue& issue = issues[i];
    std::unique_ptr<platform::IssueSource> source;
    if (!issue.Readable()) {
      problems[i] = issue.Broken;
    } else if (issue.Open) {
      source = issue.Open(problems[i]);
    }
    if (!source) {
      // Covers an issue with no Open function and an Open that failed without giving a reason.
      if (problems[i].empty()) problems[i] = "cannot be opened";
      Say(errFd, ArticlePlace(issue.Where, {}), problems[i]);
      result = ExitNoInput;
      // Skipped before a folder name is claimed, so an unreadable issue leaves no empty folder
      // behind.
      continue;
    }
    const std::string name = folders.Claim(issue.Where, "issue", "");
    OutputFolder folder;
    if (!root.OpenFolder(name, folder, why)) {
      Say(errFd, root.PathOf(name), why);
      return ExitCantCreate;
    }
    const int code = IssueExport(issue, *source, folder, request.ice, errFd).Run();
    if (code == ExitCantCreate || code == ExitIoError) return code;
    // A later success does not clear an earlier failure: codes 0, 66, 0 end in 66, and all three
    // issues are still linked.
    if (code != 0) result = code;
    pages[i] = name + "/" + std::string(IndexPage);
  }
  const int fd = root.CreateFile(IndexPage);
  if (fd < 0) {
    Say(errFd, root.PathOf(IndexPage), std::string("cannot be made: ") + std::strerror(errno));
    return ExitCantCreate;
  }
  PageOut out(fd);
  WriteLibraryPage(issues, pages, problems, out);
  if (const int error = FinishFile(out, fd); error != 0) {
    Say(errFd, root.PathOf(IndexPage), std::strerror(error));
    return ExitIoError;
  }
  return result;
}

}  // namespace kova::authoring
