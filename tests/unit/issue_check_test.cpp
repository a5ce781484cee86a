// The issue checker on one small issue per finding, written into a fresh directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/check_report.h"
#include "authoring/issue_check.h"
#include "tests/unit/memory_issue.h"
#include "tests/unit/name_rule_cases.h"

namespace kova {
namespace {

namespace fs = std::filesystem;

// Runs the issue checker on small issues and compares its report, character for character, with
// the text expected. The fixture makes a temporary directory, puts the issue in a subdirectory of
// it and makes that the current one, which is where the relative names written here and the
// DirectorySource() handed to the checker meet. The two tables of cases lay their changes over
// CleanIssue() and share one parameterised body, which also compares the finding codes. The TEST_F
// tests set up what a table of file texts cannot express: links, output descriptors, a huge file,
// the sample. The tests on a MemoryIssue touch no directory and cover failures to open or read.
const std::string Image(4000, '\x07');

// A clean issue of two articles; each case changes what it needs.
std::map<std::string, std::string> CleanIssue() {
  // The texts sit on the edges of the rules, so that "clean" proves the limits too: a title image
  // of exactly 4000 bytes, a line of exactly 80 characters, an empty line, an "@" that starts no
  // code, and a line ending in "@X1", which gives no finding although "@X" at a line's end does. A
  // new finding that fires on any of these breaks nearly every case at once.
  return {
      {"KOVA.DAT",
       "10,5\r\nTITLE.BIN\r\nContents, part one\r\nWelcome; to the issue\r\n"
       "A.TXT;First article\r\nB.TXT;Second, with a comma\r\n"},
      {"TITLE.BIN", Image},
      {"A.TXT", "Hello @X1Fworld@X07, in colour @X$Ftoo.\r\n50@ off\r\nends in @X1"},
      {"B.TXT", "plain\r\n\r\n" + std::string(80, 'x') + "\r\n"},
  };
}

std::string Index(const std::string& articleLines, const std::string& place = "10,5") {
  return place + "\r\nTITLE.BIN\r\nContents\r\nWelcome\r\n" + articleLines;
}

// An index whose fourth line, the welcome text, is `welcome`.
std::string WithWelcome(const std::string& welcome,
                        const std::string& articleLines = "A.TXT;A\r\n") {
  // Columns in the marker findings count from the start of this line, leading blanks included: in
  // "  a\xE1" "b" the marker is reported at column 4, although it is the second character once the
  // blanks are gone.
  return "10,5\r\nTITLE.BIN\r\nContents\r\n" + welcome + "\r\n" + articleLines;
}

std::string Lines(int count, const std::string& line) {
  std::string s;
  for (int i = 0; i < count; ++i) s += line + "\r\n";
  return s;
}

// One row of a table: what to change in the clean issue and what the checker must then say. Text
// and codes are both compared in full and in order, so a finding that is added, lost or moved
// fails the row.
struct CheckCase {
  // Becomes part of the test's name through the generator at the end of each table, so it must be
  // made of letters, digits and underscores and be unique within its table.
  const char* name;
  // Files to write over the clean issue; an empty text with a name removes it.
  std::map<std::string, std::string> files;
  // The report, and each finding's code in its order.
  std::string findings;
  // Defaults to none, so that a row expecting an empty report can leave it out. A row with
  // findings needs one code for each, repeated when the same kind comes up twice.
  std::vector<std::string_view> codes = {};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CheckCase. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// The current directory belongs to the whole process, so these tests cannot run side by side on
// threads of one process. Each test has its own temporary directory, and separate processes do not
// meet.
class IssueCheckTest : public ::testing::TestWithParam<CheckCase> {
 protected:
  // The issue lies one level below the temporary directory, so that "../OUTSIDE.TXT", "../out" and
  // "../err" are outside the issue and still go away with top_.
  void SetUp() override {
    // Saved before the assertion below can end SetUp() early: TearDown() runs after a fatal
    // failure here too and needs a directory to go back to.
    previous_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "kova-check-XXXXXX").string();
    // mkdtemp() replaces the six X's in the buffer itself, which is why the path is held in a
    // string that can be written to and is copied to top_ only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    top_ = pattern;
    fs::create_directory(top_ / "issue");
    fs::current_path(top_ / "issue");
  }
  void TearDown() override {
    // Leaving comes before deleting: with its current directory removed, the process could not ask
    // for its current path, and the next SetUp() starts by doing so.
    fs::current_path(previous_);
    fs::remove_all(top_);
  }

  // The name is taken from the current directory, and an existing file is replaced. Binary mode
  // keeps line ends and control bytes as given. A failed assertion returns from this function
  // alone; the calling test goes on, marked as failed.
  static void Write(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << name;
  }

  // The temporary directory, parent of the issue, and the directory the process was in before the
  // test.
  fs::path top_, previous_;
};

TEST_P(IssueCheckTest, ReportsWhatAReaderTripsOn) {
  const CheckCase& c = GetParam();
  std::map<std::string, std::string> files = CleanIssue();
  // Assignment, not insertion: a row's text must win over the clean file of the same name, while a
  // new name such as "b.txt" is added beside the clean ones.
  for (const auto& [name, bytes] : c.files) files[name] = bytes;
  for (const auto& [name, bytes] : files) {
    // The directory starts out empty, so leaving a file unwritten is enough to remove it: a row
    // with {"B.TXT", ""} gives an issue without B.TXT. It also means that a row cannot ask for a
    // file of zero bytes.
    if (!bytes.empty() || c.files.count(name) == 0) Write(name, bytes);
  }
  // Outside the issue, for the links that lead there.
  Write("../OUTSIDE.TXT", "outside\r\n");
  const std::vector<authoring::Finding> found =
      authoring::IssueFindings(platform::DirectorySource());
  // Default options give the plain text form with bare file names, "KOVA.DAT:6" and not a path
  // before it.
  EXPECT_EQ(authoring::Report(found, {}), c.findings);
  // The text report does not show the codes, so they are compared on their own; a finding with the
  // right words under the wrong code would pass otherwise.
  std::vector<std::string_view> codes;
  for (const authoring::Finding& f : found) codes.push_back(f.code);
  EXPECT_EQ(codes, c.codes);
}

// Starts with the colon and ends the line, so it is joined directly to what is wrong with an
// article: not there, outside the issue, or not a regular file. A title image has another ending,
// since the menu is still shown without it.
const std::string NotFound = ": choosing it ends KOVA with \"I cannot find the file\"\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Findings, IssueCheckTest, ::testing::Values(
    CheckCase{"clean", {}, ""},
    CheckCase{"no_index", {{"KOVA.DAT", ""}},
              "KOVA.DAT: error: is not there: KOVA says the required data file could not be found and ends\n",
              {"missing-file"}},
    CheckCase{"index_in_another_case", {{"KOVA.DAT", ""}, {"kova.dat", Index("A.TXT;First\r\n")}},
              "KOVA.DAT: warning: there only as \"kova.dat\", in another case\n", {"other-case"}},
    CheckCase{"short_index", {{"KOVA.DAT", "10,5\r\nTITLE.BIN\r\n"}},
              "KOVA.DAT:2: error: the file ends after line 2, before any article line: the menu shows one empty item\n",
              {"no-articles"}},
    CheckCase{"four_lines_only", {{"KOVA.DAT", Index("")}},
              "KOVA.DAT:4: error: the file ends after line 4, before any article line: the menu shows one empty item\n",
              {"no-articles"}},
    CheckCase{"article_missing", {{"B.TXT", ""}},
              "KOVA.DAT:6: error: article file \"B.TXT\" is not there" + NotFound, {"missing-file"}},
    CheckCase{"article_in_another_case", {{"B.TXT", ""}, {"b.txt", "plain\r\n"}},
              "KOVA.DAT:6: warning: article file \"B.TXT\" is there only as \"b.txt\", in another case\n",
              {"other-case"}},
    CheckCase{"article_outside", {{"KOVA.DAT", Index("../OUTSIDE.TXT;Out\r\n")}},
              "KOVA.DAT:5:13: warning: file name \"../OUTSIDE.TXT\" is longer than 12 characters: KOVA looks for \"../OUTSIDE.T\"\n"
              "KOVA.DAT:5: error: article file \"../OUTSIDE.T\" leads out of the issue (a path or a symbolic link outside it)" + NotFound,
              {"name-cut", "outside-issue"}},
    CheckCase{"name_cut", {{"KOVA.DAT", Index("A.TXT;A\r\nLONGERNAME.TXT;Long\r\n")}},
              "KOVA.DAT:6:13: warning: file name \"LONGERNAME.TXT\" is longer than 12 characters: KOVA looks for \"LONGERNAME.T\"\n"
              "KOVA.DAT:6: error: article file \"LONGERNAME.T\" is not there" + NotFound,
              {"name-cut", "missing-file"}},
    CheckCase{"name_cut_after_blanks", {{"KOVA.DAT", Index("  LONGERNAME.TXT;Long\r\n")}},
              "KOVA.DAT:5:15: warning: file name \"LONGERNAME.TXT\" is longer than 12 characters: KOVA looks for \"LONGERNAME.T\"\n"
              "KOVA.DAT:5: error: article file \"LONGERNAME.T\" is not there" + NotFound,
              {"name-cut", "missing-file"}},
    CheckCase{"empty_article_line", {{"KOVA.DAT", Index("A.TXT;A\r\n\r\nB.TXT;B\r\n")}},
              "KOVA.DAT:6: error: article 2 has no file name: choosing it ends KOVA with \"I cannot find the file\"\n",
              {"no-file-name"}},
    CheckCase{"blank_line_at_the_end", {{"KOVA.DAT", Index("A.TXT;A\r\n\r\n")}},
              "KOVA.DAT:6: error: article 2 has no file name: choosing it ends KOVA with \"I cannot find the file\"\n",
              {"no-file-name"}},
    CheckCase{"control_bytes_in_a_name", {{"KOVA.DAT", Index("A\x01\x1b[2J.TXT;Art\r\n")}},
              "KOVA.DAT:5: error: article file \"A☺←[2J.TXT\" is not there" + NotFound, {"missing-file"}},
    // The column is the first character the menu leaves out.
    CheckCase{"title_cut_in_the_menu", {{"KOVA.DAT", Index("A.TXT;" + std::string(57, 't') + "\r\n")}},
              "KOVA.DAT:5:63: warning: title of 57 characters: the menu shows its first 56\n", {"title-cut"}},
    CheckCase{"title_cut_at_60", {{"KOVA.DAT", Index("A.TXT; " + std::string(75, 't') + "\r\n")}},
              "KOVA.DAT:5:64: warning: title of 75 characters: the menu shows its first 56\n", {"title-cut"}},
    CheckCase{"title_that_fits", {{"KOVA.DAT", Index("A.TXT;" + std::string(56, 't') + "\r\n")}}, ""},
    CheckCase{"header_cut", {{"KOVA.DAT", "10,5\r\nTITLE.BIN\r\n" + std::string(60, 'h') + "\r\nHi\r\nA.TXT;A\r\n"}},
              "KOVA.DAT:3:60: warning: menu header of 60 characters: the menu shows its first 59\n", {"header-cut"}},
    CheckCase{"line_of_256", {{"B.TXT", "ok\r\n" + std::string(256, 'x') + "\r\n"}},
              "B.TXT:2:256: error: line longer than 255 characters: the rest of it is not read\n"
              "B.TXT:2:81: warning: line of 255 characters: the screen shows its first 80\n",
              {"line-cut", "line-wide"}},
    CheckCase{"line_of_255", {{"B.TXT", std::string(255, '@') + "\r\n"}},
              "B.TXT:1:81: warning: line of 255 characters: the screen shows its first 80\n", {"line-wide"}},
    // The codes take no column of the screen: the 81st character shown is the line's 89th.
    CheckCase{"line_wider_than_the_screen", {{"B.TXT", "@X1F" + std::string(40, 'x') + "@X07" + std::string(41, 'y') + "\r\n"}},
              "B.TXT:1:89: warning: line of 81 characters: the screen shows its first 80\n", {"line-wide"}},
    CheckCase{"ten_thousand_lines", {{"B.TXT", Lines(10000, "x")}}, ""},
    CheckCase{"more_than_ten_thousand_lines", {{"B.TXT", Lines(10001, "x")}},
              "B.TXT:10001: error: more than 10,000 lines: the lines from here on are not shown\n", {"too-many-lines"}},
    CheckCase{"ill_formed_codes", {{"B.TXT", "a@XZZb\r\n@X7 c\r\nend@X\r\n@X$Fgood@X1\r\n"}},
              "B.TXT:1:2: error: ill-formed colour code \"@XZZ\": what follows it is black on black\n"
              "B.TXT:2:1: error: ill-formed colour code \"@X7 \": what follows it is black on black\n"
              "B.TXT:3:4: error: ill-formed colour code \"@X\": what follows it is black on black\n",
              {"bad-colour-code", "bad-colour-code", "bad-colour-code"}},
    // The screen takes "@X12" and shows "@X3$" as text: no code is formed by taking one out.
    CheckCase{"no_code_formed_by_a_deletion", {{"B.TXT", "@@X12X3$\r\n"}}, ""},
    CheckCase{"fifty_articles", {{"KOVA.DAT", Index(Lines(50, "A.TXT;A"))}}, ""},
    CheckCase{"more_than_fifty_articles", {{"KOVA.DAT", Index(Lines(51, "A.TXT;A"))}},
              "KOVA.DAT:55: error: more than 50 articles: the lines from here on are not read\n", {"too-many-articles"}},
    CheckCase{"menu_off_to_the_right", {{"KOVA.DAT", Index("A.TXT;A\r\n", "30,5")}},
              "KOVA.DAT:1: warning: the menu window (61 x 3 at column 30, row 5) does not fit the 80 x 25 screen: it is moved to column 20, row 5\n",
              {"menu-moved"}},
    CheckCase{"menu_above_the_screen", {{"KOVA.DAT", Index("A.TXT;A\r\n", "-3,0")}},
              "KOVA.DAT:1: warning: the menu window (61 x 3 at column -3, row 0) does not fit the 80 x 25 screen: it is moved to column 1, row 1\n",
              {"menu-moved"}},
    CheckCase{"menu_below_the_screen", {{"KOVA.DAT", Index(Lines(9, "A.TXT;A"), "20,16")}},
              "KOVA.DAT:1: warning: the menu window (61 x 11 at column 20, row 16) does not fit the 80 x 25 screen: it is moved to column 20, row 15\n",
              {"menu-moved"}},
    CheckCase{"menu_over_the_message_line", {{"KOVA.DAT", Index(Lines(12, "A.TXT;A"), "20,15")}},
              "KOVA.DAT:1: warning: the menu window (61 x 11 at row 15) covers row 25, the message line with the welcome text\n",
              {"menu-over-welcome"}},
    // The column is where the number goes wrong.
    CheckCase{"menu_number_not_a_number", {{"KOVA.DAT", Index("A.TXT;A\r\n", "10, 5x")}},
              "KOVA.DAT:1:6: warning: the menu's row \"5x\" is not a number: KOVA takes 2\n", {"menu-number"}},
    CheckCase{"menu_number_missing", {{"KOVA.DAT", Index("A.TXT;A\r\n", "12")}},
              "KOVA.DAT:1: warning: the menu's row is missing: KOVA takes 1\n", {"menu-number"}},
    CheckCase{"menu_number_past_16_bits", {{"KOVA.DAT", Index("A.TXT;A\r\n", "70000,$5")}},
              "KOVA.DAT:1:1: warning: the menu's column 70000 does not fit 16 bits: KOVA takes 4464\n"
              "KOVA.DAT:1: warning: the menu window (61 x 3 at column 4464, row 5) does not fit the 80 x 25 screen: it is moved to column 20, row 5\n",
              {"menu-number-range", "menu-moved"}},
    CheckCase{"title_image_missing", {{"TITLE.BIN", ""}},
              "KOVA.DAT:2: error: title image \"TITLE.BIN\" is not there: the menu is shown without it\n", {"missing-file"}},
    CheckCase{"title_image_short", {{"TITLE.BIN", Image.substr(1)}},
              "TITLE.BIN: error: title image of 3999 bytes, not 4000: KOVA ends with run-time error 100\n", {"image-short"}},
    CheckCase{"title_image_long", {{"TITLE.BIN", Image + "x"}},
              "TITLE.BIN: warning: title image of 4001 bytes, not 4000: only the first 4000 are shown\n", {"image-long"}},
    CheckCase{"title_image_in_another_case", {{"TITLE.BIN", ""}, {"title.bin", Image}},
              "KOVA.DAT:2: warning: title image \"TITLE.BIN\" is there only as \"title.bin\", in another case\n",
              {"other-case"}},
    CheckCase{"no_title_image", {{"TITLE.BIN", ""}, {"KOVA.DAT", "10,5\r\n\r\nC\r\nW\r\nA.TXT;A\r\n"}}, ""},
    // By file, then line: the articles' own findings before the index's, whatever the order
    // they were found in.
    CheckCase{"sorted_by_file_and_line",
              {{"KOVA.DAT", Index("B.TXT;B\r\nA.TXT;" + std::string(57, 't') + "\r\n")},
               {"A.TXT", "ok\r\n@XZZ\r\n"}, {"B.TXT", std::string(81, 'x') + "\r\n"}},
              "A.TXT:2:1: error: ill-formed colour code \"@XZZ\": what follows it is black on black\n"
              "B.TXT:1:81: warning: line of 81 characters: the screen shows its first 80\n"
              "KOVA.DAT:6:63: warning: title of 57 characters: the menu shows its first 56\n",
              {"bad-colour-code", "line-wide", "title-cut"}}
), [](const ::testing::TestParamInfo<CheckCase>& param) { return std::string(param.param.name); });
// clang-format on

// A byte above 128 in the welcome text, but for the shade blocks, is a marker of the message
// line: it hides itself and shows the next character black on blue. The menu's titles and
// header are not marked up.
const std::string Marker = ": it is not shown, and ";
// For the rows that expect exactly one marker. Three marker bytes in a row expect two codes
// instead, because the first one uses up the second as the character it shows.
const std::vector<std::string_view> OneMarker = {"welcome-marker"};
// clang-format off
INSTANTIATE_TEST_SUITE_P(WelcomeTextMarkers, IssueCheckTest, ::testing::Values(
    CheckCase{"plain_welcome", {{"KOVA.DAT", WithWelcome("Welcome, ^dear ~reader; more")}}, ""},
    CheckCase{"marker", {{"KOVA.DAT", WithWelcome("Caf\x82x au lait")}},
              "KOVA.DAT:4:4: warning: the welcome text's byte 130 (\"é\") at column 4 is a marker" + Marker +
              "\"x\" after it is black on blue\n", OneMarker},
    // Column 4 of the line, the second character of the text the blanks before it lose.
    CheckCase{"marker_after_blanks", {{"KOVA.DAT", WithWelcome("  a\xE1" "b")}},
              "KOVA.DAT:4:4: warning: the welcome text's byte 225 (\"ß\") at column 4 is a marker" + Marker +
              "\"b\" after it is black on blue\n", OneMarker},
    CheckCase{"marker_last", {{"KOVA.DAT", WithWelcome("The end\xFE")}},
              "KOVA.DAT:4:8: warning: the welcome text's byte 254 (\"■\") at column 8 is a marker: it is not "
              "shown, and there is nothing after it to mark\n", OneMarker},
    // The second of two markers is the character the first shows; the third is a marker again.
    CheckCase{"markers_in_a_row", {{"KOVA.DAT", WithWelcome("\x81\x81\x81x")}},
              "KOVA.DAT:4:1: warning: the welcome text's byte 129 (\"ü\") at column 1 is a marker" + Marker +
              "\"ü\" after it is black on blue\n"
              "KOVA.DAT:4:3: warning: the welcome text's byte 129 (\"ü\") at column 3 is a marker" + Marker +
              "\"x\" after it is black on blue\n", {"welcome-marker", "welcome-marker"}},
    CheckCase{"shade_blocks_and_128", {{"KOVA.DAT", WithWelcome("\xB0\xB1\xB2 \x80")}}, ""},
    CheckCase{"after_a_tilde", {{"KOVA.DAT", WithWelcome("~\x82x")}}, ""},
    CheckCase{"welcome_past_a_semicolon", {{"KOVA.DAT", WithWelcome("Hi; \x82x")}}, ""},
    CheckCase{"title_and_header", {{"KOVA.DAT", "10,5\r\nTITLE.BIN\r\nCaf\x82\r\nHi\r\nA.TXT;Caf\x82\r\n"}}, ""}
), [](const ::testing::TestParamInfo<CheckCase>& param) { return std::string(param.param.name); });
// clang-format on

class IssueCheckFixtureTest : public IssueCheckTest {};

// Links and directories the table's files cannot make.
TEST_F(IssueCheckFixtureTest, LinksAndDirectories) {
  // A TEST_F test has no parameter, so GetParam() cannot be used here and the test writes the
  // clean issue itself before changing it.
  for (const auto& [name, bytes] : CleanIssue()) Write(name, bytes);
  // The link's target must exist, so that the finding rests on where the link leads and not on a
  // link to nothing.
  Write("../OUTSIDE.TXT", "outside\r\n");
  ASSERT_EQ(::symlink("../OUTSIDE.TXT", "OUT.LNK"), 0);
  ASSERT_EQ(::symlink("A.TXT", "IN.LNK"), 0);
  fs::create_directory("sub");
  Write("KOVA.DAT",
        "10,5\r\nOUT.LNK\r\nC\r\nW\r\n"
        "OUT.LNK;Out\r\nIN.LNK;In\r\nsub;Dir\r\n/etc/hosts;Abs\r\n");
  const std::vector<authoring::Finding> found =
      authoring::IssueFindings(platform::DirectorySource());
  EXPECT_EQ(authoring::Report(found, {}),
            "KOVA.DAT:2: error: title image \"OUT.LNK\" leads out of the issue (a path or a "
            "symbolic link outside it): the menu is shown without it\n"
            "KOVA.DAT:5: error: article file \"OUT.LNK\" leads out of the issue (a path or a "
            "symbolic link outside it)" +
                NotFound + "KOVA.DAT:7: error: article file \"sub\" is not a regular file" +
                NotFound +
                "KOVA.DAT:8: error: article file \"/etc/hosts\" leads out of the issue (a path "
                "or a symbolic link outside it)" +
                NotFound);
  std::vector<std::string_view> codes;
  for (const authoring::Finding& f : found) codes.push_back(f.code);
  // The directory has a code of its own: it is inside the issue but cannot serve as an article.
  EXPECT_EQ(codes, (std::vector<std::string_view>{"outside-issue", "outside-issue", "not-a-file",
                                                  "outside-issue"}));
}

// Warnings pass and errors fail, warnings too with --strict; the report names each file by
// the issue's path and comes out whole in the format asked for.
TEST_F(IssueCheckFixtureTest, ExitCodeAndOutput) {
  using authoring::ReportFormat;
  // One character past the 80 that the screen shows, which makes exactly one warning and no error.
  const std::string wide = std::string(81, 'x') + "\r\n";
  const struct {
    const char* what;
    // Same convention as in the tables: an empty text removes the file.
    std::map<std::string, std::string> files;
    // The issue path is put before the file name in the report and is not where the files are read
    // from. "mag/issue7" and "mag/issue7/" both give "mag/issue7/B.TXT", and no path gives the
    // bare name.
    authoring::CheckOptions options;
    // The exit code: the same warning gives 0 without strict and 1 with it, while an error gives 1
    // either way.
    int code;
    std::string out;
  } cases[] = {
      {"clean", {}, {.issuePath = "mag/issue7", .strict = true}, 0, ""},
      {"a warning",
       {{"B.TXT", wide}},
       {.issuePath = "mag/issue7"},
       0,
       "mag/issue7/B.TXT:1:81: warning: line of 81 characters: the screen shows its first 80\n"},
      {"a warning, strict",
       {{"B.TXT", wide}},
       {.issuePath = "mag/issue7/", .strict = true},
       1,
       "mag/issue7/B.TXT:1:81: warning: line of 81 characters: the screen shows its first 80\n"},
      {"an error",
       {{"B.TXT", ""}},
       {},
       1,
       "KOVA.DAT:6: error: article file \"B.TXT\" is not there" + NotFound},
      {"as JSON",
       {{"B.TXT", ""}},
       {.issuePath = "./mag \"7\"\\", .format = ReportFormat::Json},
       1,
       "{\"path\":\"./mag \\\"7\\\"\\\\/KOVA.DAT\",\"line\":6,\"column\":0,\"severity\":\"error\","
       "\"code\":\"missing-file\",\"message\":\"article file \\\"B.TXT\\\" is not there: choosing "
       "it "
       "ends KOVA with \\\"I cannot find the file\\\"\"}\n"},
      // The issue's bytes as their glyphs, the path's control byte escaped and its byte that
      // is no UTF-8 replaced.
      {"as JSON, other bytes",
       {{"KOVA.DAT", Index("A.TXT;A\r\nZ\x01\x82.TXT;Z\r\n")}},
       {.issuePath = "\xFF\t", .format = ReportFormat::Json},
       1,
       "{\"path\":\"\xEF\xBF\xBD\\u0009/KOVA.DAT\",\"line\":6,\"column\":0,\"severity\":\"error\","
       "\"code\":\"missing-file\",\"message\":\"article file \\\"Z☺é.TXT\\\" is not there: "
       "choosing it "
       "ends KOVA with \\\"I cannot find the file\\\"\"}\n"},
  };
  for (const auto& c : cases) {
    // The cases share one directory, so the clean files are written again to undo what the case
    // before changed or removed. A file under a new name would stay for the cases after it; the
    // cases here use clean names alone.
    for (const auto& [name, bytes] : CleanIssue()) Write(name, bytes);
    for (const auto& [name, bytes] : c.files) {
      if (bytes.empty()) {
        // Here the clean file is already on disk, so it has to be deleted; skipping the write, as
        // the table test does, would leave it in place.
        fs::remove(name);
      } else {
        Write(name, bytes);
      }
    }
    // Truncated for each case, or a short report would be followed by the tail of a longer one
    // before it. The file lies outside the issue, so the checker does not meet its own output.
    const int out = ::open("../out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(authoring::CheckIssue(platform::DirectorySource(), c.options, out, STDERR_FILENO),
              c.code)
        << c.what;
    ::close(out);
    std::ifstream in("../out", std::ios::binary);
    // The whole output is compared, so the clean case also proves that nothing at all is written.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.out) << c.what;
  }
}

// A report that cannot be written is no pass.
TEST_F(IssueCheckFixtureTest, AReportThatCannotBeWritten) {
  for (const auto& [name, bytes] : CleanIssue()) Write(name, bytes);
  // Linux opens /dev/full for writing without complaint and fails each write with "No space left
  // on device", so the error comes up while the report is written and not before.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const int err = ::open("../err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The missing article gives the checker something to report. A clean issue has an empty report,
  // and no write would then fail.
  fs::remove("B.TXT");
  // The write failure decides the exit code: the finding alone would give 1, as in the test above,
  // and the caller must be able to tell a report that was lost from one that was delivered.
  EXPECT_EQ(authoring::CheckIssue(platform::DirectorySource(), {}, full, err), 74);
  ::close(full);
  ::close(err);
  // The message goes to the second descriptor, apart from the report, so it gets through when the
  // report's own output is full.
  std::ifstream in("../err", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "kova: standard output: No space left on device\n");
}

// The name rule's table as the title image's name: the checker says the image leads out of
// the issue exactly for the names the rule refuses.
TEST_F(IssueCheckFixtureTest, TheNameRule) {
  for (const auto& [name, bytes] : CleanIssue()) Write(name, bytes);
  // The files get the bytes of a well-formed image: a name that the rule accepts must lead to
  // exactly 4000 bytes, or a finding about the size would spoil the empty report expected for it.
  kova::testing::MakeNameRuleFiles(fs::current_path(), Image);
  for (const kova::testing::NameRuleCase& c : kova::testing::NameRuleCases) {
    // The name can depend on the directory, which differs from run to run, so it is worked out
    // here and used both in the index and in the expected text.
    const std::string name = kova::testing::NameInIssue(c, fs::current_path());
    Write("KOVA.DAT", "10,5\r\n" + name + "\r\nContents\r\nWelcome\r\nA.TXT;A\r\n");
    EXPECT_EQ(authoring::Report(authoring::IssueFindings(platform::DirectorySource()), {}),
              c.leaves ? "KOVA.DAT:2: error: title image \"" + name +
                             "\" leads out of the issue (a path or a symbolic link outside it): "
                             "the menu is shown without it\n"
                       : "")
        << c.what;
  }
}

// The checker on an issue held in memory, for what a directory cannot be made to do: files
// that are there but cannot be opened or read.
TEST(IssueCheckFromMemory, FilesThatCannotBeRead) {
  const struct {
    const char* what;
    // A plain function pointer, so the lambdas in the table must capture nothing and work through
    // the issue they are given.
    void (*change)(testing::MemoryIssue&);
    // A file that is there but fails is named itself, without a line, unlike a missing one, which
    // is reported on its index line. An index that cannot be read gives this one finding, with
    // nothing about articles.
    std::string findings;
  } cases[] = {
      {"index not opened", [](testing::MemoryIssue& i) { i.PutUnopenable("KOVA.DAT", EACCES); },
       "KOVA.DAT: error: cannot be read: Permission denied\n"},
      {"index not read", [](testing::MemoryIssue& i) { i.PutUnreadable("KOVA.DAT"); },
       "KOVA.DAT: error: cannot be read: Is a directory\n"},
      {"image not opened", [](testing::MemoryIssue& i) { i.PutUnopenable("TITLE.BIN", EACCES); },
       "TITLE.BIN: error: cannot be read: Permission denied\n"},
      {"article not opened", [](testing::MemoryIssue& i) { i.PutUnopenable("B.TXT", EIO); },
       "B.TXT: error: cannot be read: Input/output error\n"},
      {"article not read", [](testing::MemoryIssue& i) { i.PutUnreadable("A.TXT"); },
       "A.TXT: error: cannot be read: Is a directory\n"},
  };
  for (const auto& c : cases) {
    // Built anew for each case, so a file made to fail in one does not carry over to the next.
    testing::MemoryIssue issue;
    for (const auto& [name, bytes] : CleanIssue()) issue.Put(name, bytes);
    // After the clean files are put, so that the failing file takes the place of the clean one.
    c.change(issue);
    EXPECT_EQ(authoring::Report(authoring::IssueFindings(issue), {}), c.findings) << c.what;
  }
}

// An article's findings on their own: its look-up on its index line, and its lines only the
// first time its file comes up.
TEST(IssueCheckFromMemory, ArticleFindingsAlone) {
  testing::MemoryIssue issue;
  issue.Put("art.txt", std::string(81, 'x') + "\r\n");
  // Lives across the calls below, and their order matters: the first call leaves its mark here,
  // and the second relies on it.
  std::set<std::string> checked;
  // The line is the article's line in the index. It shows up in findings about the look-up and not
  // in those about the article's own text.
  const auto findings = [&](std::string_view name, long line) {
    return authoring::Report(authoring::ArticleFindings(issue, name, line, checked), {});
  };
  EXPECT_EQ(findings("art.txt", 7),
            "art.txt:1:81: warning: line of 81 characters: the screen shows its first 80\n");
  EXPECT_EQ(findings("ART.TXT", 9),
            "KOVA.DAT:9: warning: article file \"ART.TXT\" is there only as \"art.txt\", in "
            "another case\n")
      << "the file was checked already";
  EXPECT_EQ(findings("GONE.TXT", 12),
            "KOVA.DAT:12: error: article file \"GONE.TXT\" is not there" + NotFound);
  // An empty name gives nothing at this level. In the tables above, the finding "no-file-name" for
  // such a line comes from the check of the whole issue.
  EXPECT_EQ(findings("", 13), "");
}

// Reads the second number of statm, the resident size in pages, and turns it into bytes. If the
// file cannot be read, the result is 0, which makes the limit in the test below tighter, not
// looser.
std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// An article far larger than any buffer (a sparse file: one line of zero bytes) is scanned
// as it is read: the checker's peak memory stays far below the file's size. Measured in a
// child, whose peak starts from what this process holds now.
TEST_F(IssueCheckFixtureTest, AHugeArticleIsNotHeldWhole) {
  for (const auto& [name, bytes] : CleanIssue()) Write(name, bytes);
  // 256 MiB, four times the growth allowed at the end, so a checker that held the article whole
  // could not stay under the limit.
  constexpr off_t Size = off_t{256} << 20;
  // Empties the clean article first; otherwise its text and line ends would stay at the front and
  // the file would not be one single line.
  Write("A.TXT", "");
  // Growing the file this way leaves a hole that reads as zero bytes and takes up almost no disk
  // space.
  ASSERT_EQ(::truncate("A.TXT", Size), 0);
  const std::string expected =
      "A.TXT:1:256: error: line longer than 255 characters: the rest of it is not read\n"
      "A.TXT:1:81: warning: line of 255 characters: the screen shows its first 80\n";
  // Taken before the fork, because the child starts out with this process's memory and its peak
  // includes that.
  const std::size_t before = ResidentBytes();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child hands back its verdict as 0 or 1 and leaves through _exit(), so that it neither runs
  // TearDown(), which would delete the directory under the parent, nor flushes output buffers
  // copied from the parent.
  if (child == 0)
    ::_exit(authoring::Report(authoring::IssueFindings(platform::DirectorySource()), {}) == expected
                ? 0
                : 1);
  int status = 0;
  struct rusage usage {};
  // wait4() gives the resource usage of this one child, not a figure mixed with other children of
  // the process.
  ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
  // Must hold before the exit status is read: a child ended by a signal, for instance for want of
  // memory, has none.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "other findings than expected";
  // Linux gives ru_maxrss in units of 1024 bytes, while ResidentBytes() counts bytes.
  const std::size_t peak = static_cast<std::size_t>(usage.ru_maxrss) * 1024;
  // The limit is growth over the starting size and not an absolute figure, so a larger test
  // program does not fail it. 64 MiB leaves room for ordinary allocations.
  EXPECT_LT(peak, before + (std::size_t{64} << 20)) << "peak " << peak << ", before " << before;
}

// The bundled sample reads cleanly but for one title that the menu cuts.
TEST_F(IssueCheckFixtureTest, TheSampleIssue) {
  // From here on relative names mean the sample itself, so this test must not call Write().
  // TearDown() still returns to the earlier directory and removes the temporary one.
  fs::current_path(KOVA_SAMPLE_DIR);
  const std::vector<authoring::Finding> found =
      authoring::IssueFindings(platform::DirectorySource());
  EXPECT_EQ(authoring::Report(found, {.issuePath = "examples/sample"}),
            "examples/sample/KOVA.DAT:9:67: warning: title of 59 characters: the menu shows its "
            "first 56\n");
  // The second argument is false, so warnings do not count as failure; the sample's one cut title
  // would fail a strict check.
  EXPECT_FALSE(authoring::CheckFails(found, false)) << "the sample must pass the check";
}

}  // namespace
}  // namespace kova
