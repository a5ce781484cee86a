// The command line read into its options: every option, the operands, the environment's
// printer, and the usage errors with their messages.
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <getopt.h>

#include <ostream>
#include <string>
#include <vector>

namespace kova {
namespace {

using shell::CommandLine;
using shell::ParseCommandLine;
using shell::RunMode;

// Checks how the words of a kova command line, and the printer named by the environment, become a
// CommandLine. Most cases are rows of a table: Parse builds an argv from a row's words and hands
// it to ParseCommandLine, and one parameterised test compares the result's fields with the row.
// The tests after the table call ParseCommandLine on an array they keep, to see that nothing is
// left over between scans, then read the version, usage and help texts, and last check the fields
// the table has no column for. The argv entries point into the caller's strings, so those must
// outlive the call.
CommandLine Parse(const std::vector<std::string>& args, const char* envPrinter = nullptr) {
  std::vector<const char*> argv{"kova"};
  // Bound by reference on purpose: c_str() of a copy would dangle as soon as the loop moved on.
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  // Ends the array with a null pointer, as main's argv ends. The count passed below leaves it out:
  // for {"-p", "x"} the array holds four entries and argc is 3.
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(argv.size() - 1), argv.data(), envPrinter);
}

// Turns a mode into text so that a failed comparison reads "Text" against "Ansi" and not two
// numbers. The table test compares these texts, not the enum values, so each mode needs a text of
// its own here. The switch has no default, which lets a compiler warn about an enumerator left
// out.
const char* ModeName(RunMode mode) {
  switch (mode) {
    case RunMode::Read: return "Read";
    case RunMode::Help: return "Help";
    case RunMode::Version: return "Version";
    case RunMode::Text: return "Text";
    case RunMode::Ansi: return "Ansi";
    case RunMode::Html: return "Html";
    case RunMode::Check: return "Check";
    case RunMode::Search: return "Search";
    case RunMode::Forget: return "Forget";
    case RunMode::UsageError: return "UsageError";
  }
  // Reached only by a value that none of the cases names.
  return "?";
}

// One row of the table: what goes in, then what must come out. The words leave out the program's
// name, which Parse puts in front. Rows that expect UsageError, Help or Version expect the paths,
// printer, files and image to be empty, even when the words before the stop set something:
// {"--text", "-Vx"} gives Version and nothing else.
struct ParseCase {
  // Ends up in the test's full name through ParseCaseName, so GoogleTest needs it non-empty,
  // unique and made of letters and digits.
  const char* name;
  std::vector<std::string> args;
  // Null stands for no printer given by the environment. The option wins over it: "-p LPT1" with
  // "|lp" here expects "LPT1".
  const char* envPrinter;
  RunMode mode;
  // Operands when reading, checking or searching. With --text, --ansi or --html the operands are
  // expected in files instead, and this stays empty.
  std::vector<std::string> paths;
  std::string printer;
  // Operands of --text, --ansi and --html, in the order given; a lone "-" is kept as an operand
  // like the others.
  std::vector<std::string> files;
  // The value of --image, which excludes file operands: "--ansi --image T.BIN A.TXT" expects the
  // error "extra operand 'A.TXT'".
  std::string image;
  // The bare message, without the "kova: " that UsageErrorText puts before it; empty in the rows
  // that are no usage error.
  std::string error;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// ParseCase. Without it a failure would show the row as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class CommandLineParse : public ::testing::TestWithParam<ParseCase> {};

// Runs once for each row. The checks are EXPECT and not ASSERT, so one run reports all the fields
// that differ.
TEST_P(CommandLineParse, GivesTheOptions) {
  const ParseCase& c = GetParam();
  const CommandLine got = Parse(c.args, c.envPrinter);
  // STREQ compares the characters; EXPECT_EQ on two const char* would compare addresses.
  EXPECT_STREQ(ModeName(got.mode), ModeName(c.mode));
  EXPECT_EQ(got.paths, c.paths);
  EXPECT_EQ(got.printer, c.printer);
  EXPECT_EQ(got.files, c.files);
  EXPECT_EQ(got.image, c.image);
  EXPECT_EQ(got.error, c.error);
}

using V = std::vector<std::string>;
// Short names that keep the table's columns narrow. Usage stands for UsageError; the others keep
// the enumerator's name.
constexpr RunMode Read = RunMode::Read, Help = RunMode::Help, Version = RunMode::Version,
                  Text = RunMode::Text, Ansi = RunMode::Ansi, Html = RunMode::Html,
                  Check = RunMode::Check, Search = RunMode::Search, Forget = RunMode::Forget,
                  Usage = RunMode::UsageError;

// clang-format off
const ParseCase ParseCases[] = {
    {"NoArguments",              {},                          nullptr,  Read, V{},     "",      {}, "", ""},
    {"IssueDir",                 {"issues/42"},               nullptr,  Read, V{"issues/42"}, "", {}, "", ""},
    {"HelpShort",                {"-h"},                      nullptr,  Help, V{},     "",      {}, "", ""},
    {"HelpLong",                 {"--help"},                  nullptr,  Help, V{},     "",      {}, "", ""},
    {"HelpAbbreviated",          {"--he"},                    nullptr,  Help, V{},     "",      {}, "", ""},
    {"HelpBeforeAnError",        {"--help", "--bogus"},       nullptr,  Help, V{},     "",      {}, "", ""},
    {"VersionShort",             {"-V"},                      nullptr,  Version, V{},     "",      {}, "", ""},
    {"VersionLong",              {"--version"},               nullptr,  Version, V{},     "",      {}, "", ""},
    {"CombinedShortOptions",     {"-Vh"},                     nullptr,  Version, V{},     "",      {}, "", ""},
    {"PrinterShortSeparate",     {"-p", "/dev/usb/lp0"},      nullptr,  Read, V{},     "/dev/usb/lp0", {}, "", ""},
    {"PrinterShortAttached",     {"-pLPT1"},                  nullptr,  Read, V{},     "LPT1",  {}, "", ""},
    {"PrinterLongEquals",        {"--printer=|lp -d x"},      nullptr,  Read, V{},     "|lp -d x", {}, "", ""},
    {"PrinterLongSeparate",      {"--printer", "|lp"},        nullptr,  Read, V{},     "|lp",   {}, "", ""},
    {"PrinterEmptyValue",        {"--printer="},              nullptr,  Read, V{},     "",      {}, "", ""},
    {"PrinterLastOneWins",       {"-p", "a", "-p", "b"},      nullptr,  Read, V{},     "b",     {}, "", ""},
    {"PrinterAfterTheOperand",   {"dir", "-p", "x"},          nullptr,  Read, V{"dir"},  "x",     {}, "", ""},
    {"PrinterTakesADashValue",   {"-p", "-V"},                nullptr,  Read, V{},     "-V",    {}, "", ""},
    {"EnvironmentPrinter",       {},                          "|lp",    Read, V{},     "|lp",   {}, "", ""},
    {"OptionBeatsEnvironment",   {"-p", "LPT1"},              "|lp",    Read, V{},     "LPT1",  {}, "", ""},
    {"DashDashEndsOptions",      {"--", "-h"},                nullptr,  Read, V{"-h"},   "",      {}, "", ""},
    {"DashIsAnOperand",          {"-"},                       nullptr,  Read, V{"-"},    "",      {}, "", ""},
    {"Text",                     {"--text"},                  nullptr,  Text, V{},     "",      {}, "", ""},
    {"TextFiles",                {"--text", "A.TXT", "-", "B.TXT"}, nullptr, Text, V{},   "",      V{"A.TXT", "-", "B.TXT"}, "", ""},
    {"AnsiFilesBeforeOption",    {"A.TXT", "--ansi"},         nullptr,  Ansi, V{},     "",      V{"A.TXT"}, "", ""},
    {"AnsiAfterDashDash",        {"--ansi", "--", "--help"},  nullptr,  Ansi, V{},     "",      V{"--help"}, "", ""},
    {"AnsiImage",                {"--ansi", "--image", "T.BIN"}, nullptr, Ansi, V{},     "",      {}, "T.BIN", ""},
    {"TextImageEquals",          {"--image=T.BIN", "--text"}, nullptr,  Text, V{},     "",      {}, "T.BIN", ""},
    {"Check",                    {"--check"},                 nullptr,  Check, V{},     "",      {}, "", ""},
    {"CheckIssueDir",            {"--check", "issue"},        nullptr,  Check, V{"issue"}, "",     {}, "", ""},
    {"UnknownShort",             {"-x"},                      nullptr,  Usage, V{},     "",      {}, "", "invalid option -- 'x'"},
    {"VersionBeforeAnUnknown",   {"--text", "-Vx"},           nullptr,  Version, V{},     "",      {}, "", ""},
    {"UnknownAfterAGroupLetter", {"--check", "-xV"},          nullptr,  Usage, V{},     "",      {}, "", "invalid option -- 'x'"},
    {"UnknownLong",              {"--bogus"},                 nullptr,  Usage, V{},     "",      {}, "", "unrecognized option '--bogus'"},
    {"UnknownLongWithValue",     {"--bogus=1"},               nullptr,  Usage, V{},     "",      {}, "", "unrecognized option '--bogus'"},
    {"FlagGivenAValue",          {"--text=A.TXT"},            nullptr,  Usage, V{},     "",      {}, "", "option '--text' doesn't allow an argument"},
    {"HelpGivenAValue",          {"--help=1"},                nullptr,  Usage, V{},     "",      {}, "", "option '--help' doesn't allow an argument"},
    {"PrinterShortMissing",      {"-p"},                      nullptr,  Usage, V{},     "",      {}, "", "option requires an argument -- 'p'"},
    {"PrinterLongMissing",       {"--printer"},               nullptr,  Usage, V{},     "",      {}, "", "option '--printer' requires an argument"},
    {"ImageMissing",             {"--ansi", "--image"},       nullptr,  Usage, V{},     "",      {}, "", "option '--image' requires an argument"},
    {"TwoPaths",                 {"a", "b"},                  nullptr,  Read, V{"a", "b"}, "",   {}, "", ""},
    {"CheckTwoIssueDirs",        {"--check", "a", "b", "c"},  nullptr,  Usage, V{},     "",      {}, "", "extra operand 'b'"},
    {"ImageWithFiles",           {"--ansi", "--image", "T.BIN", "A.TXT"}, nullptr, Usage, V{}, "", {}, "", "extra operand 'A.TXT'"},
    {"ImageAlone",               {"--image", "T.BIN"},        nullptr,  Usage, V{},     "",      {}, "", "--image needs --text, --ansi or --html"},
    {"TextAndAnsi",              {"--text", "--ansi"},        nullptr,  Usage, V{},     "",      {}, "", "only one of --text, --ansi, --html, --check, --search and --forget may be given"},
    {"TextAndCheck",             {"--check", "--text"},       nullptr,  Usage, V{},     "",      {}, "", "only one of --text, --ansi, --html, --check, --search and --forget may be given"},
    {"Search",                   {"--search", "word", "a", "b"}, nullptr, Search, V{"a", "b"}, "", {}, "", ""},
    {"SearchEquals",             {"--search=two words"},      nullptr,  Search, V{},   "",      {}, "", ""},
    {"SearchEmpty",              {"--search="},               nullptr,  Usage, V{},    "",      {}, "", "the text of --search is empty"},
    {"SearchMissing",            {"--search"},                nullptr,  Usage, V{},    "",      {}, "", "option '--search' requires an argument"},
    {"SearchAndCheck",           {"--search", "x", "--check"}, nullptr, Usage, V{},    "",      {}, "", "only one of --text, --ansi, --html, --check, --search and --forget may be given"},
    {"Forget",                   {"--forget"},                nullptr,  Forget, V{},   "",      {}, "", ""},
    {"ForgetWithAPath",          {"--forget", "lib"},         nullptr,  Usage, V{},    "",      {}, "", "extra operand 'lib'"},
    {"NoStateReads",             {"--no-state", "lib"},       nullptr,  Read, V{"lib"}, "",     {}, "", ""},
    {"HtmlLibrary",              {"--html", "site", "a", "b"}, nullptr, Html, V{},     "",      V{"site", "a", "b"}, "", ""},
    {"HtmlImage",                {"--html", "--image=T.BIN"}, nullptr,  Html, V{},     "",      {}, "T.BIN", ""},
    {"HtmlAndText",              {"--html", "--text"},        nullptr,  Usage, V{},    "",      {}, "", "only one of --text, --ansi, --html, --check, --search and --forget may be given"},
    {"ForceAlone",               {"--force", "x"},            nullptr,  Usage, V{},    "",      {}, "", "--force needs --html"},
    // Two options begin "--s" and three "--fo": a prefix of several names none.
    {"SearchAbbreviated",        {"--se=x"},                  nullptr,  Search, V{},   "",      {}, "", ""},
    {"AmbiguousS",               {"--s=x"},                   nullptr,  Usage, V{},    "",      {}, "", "option '--s' is ambiguous; possibilities: '--search' '--strict'"},
    {"AmbiguousFo",              {"--check", "--fo"},         nullptr,  Usage, V{},    "",      {}, "", "option '--fo' is ambiguous; possibilities: '--forget' '--force' '--format'"},
};
// clang-format on

std::string ParseCaseName(const ::testing::TestParamInfo<ParseCase>& param) {
  // The outer param is GoogleTest's record of the test, the inner one the row itself. The row
  // "HelpShort" runs as CommandLine/CommandLineParse.GivesTheOptions/HelpShort.
  return param.param.name;
}

// Registers one test per row; the TEST_P above runs nothing until it is instantiated.
INSTANTIATE_TEST_SUITE_P(CommandLine, CommandLineParse, ::testing::ValuesIn(ParseCases),
                         ParseCaseName);

// A scan stopped inside a group of short options, or moved the operands, must not carry
// over into the next one, nor touch the caller's arguments.
TEST(CommandLine, EachParseStartsAfreshAndLeavesArgvAlone) {
  // The operand stands before the option because GNU getopt_long may move operands behind the
  // options, which would leave "kova -p x dir".
  std::vector<std::string> args{"kova", "dir", "-p", "x"};
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  // Copies the pointers, not the strings, so the comparison below sees two entries swapped even
  // though no text changed.
  const std::vector<const char*> before = argv;
  const CommandLine first = ParseCommandLine(4, argv.data(), nullptr);
  EXPECT_EQ(argv, before) << "the operands were moved in the caller's array";
  EXPECT_EQ(first.paths, std::vector<std::string>{"dir"});

  // Stops at -V inside "-Vp", then a fresh scan must see -h, not the rest of the group.
  EXPECT_EQ(Parse({"-Vp"}).mode, RunMode::Version);
  // Had the scan above gone on past V, the p with no value after it would have given a usage error
  // and not Version. Here a place kept from that group would hide the -h.
  EXPECT_EQ(Parse({"-h"}).mode, RunMode::Help);
  // The same array a second time: the equal result needs both a scan begun anew and entries still
  // in their first order.
  const CommandLine again = ParseCommandLine(4, argv.data(), nullptr);
  EXPECT_EQ(again.paths, std::vector<std::string>{"dir"});
  EXPECT_EQ(again.printer, "x");
}

TEST(CommandLine, TextsNameTheProgramAndTheUsage) {
  // Scripts read the first line alone; the copyright and the licence follow it.
  const std::string version = shell::VersionText();
  // Takes the first line with its newline. If there were no newline, npos + 1 wraps to 0, the
  // substring is empty and the comparison fails. The macro must be a string literal to join its
  // neighbours.
  EXPECT_EQ(version.substr(0, version.find('\n') + 1), "kova " KOVA_VERSION_FOR_TESTS "\n");
  // The leading newline in the first two demands that they begin a line after the first; the
  // warranty words may stand anywhere.
  for (const char* line : {"\nCopyright (C) ", "\nLicense ", "NO WARRANTY"})
    EXPECT_NE(version.find(line), std::string::npos) << line << " missing from\n" << version;
  EXPECT_EQ(version.back(), '\n');
  EXPECT_EQ(shell::UsageErrorText("extra operand 'b'"),
            "kova: extra operand 'b'\n"
            "Usage: kova [OPTION]... [PATH]...\n"
            "Try 'kova --help' for more information.\n");
  // The argument is the printer the help should name as the fallback, looked for below as "else
  // /dev/lp9)".
  const std::string help = shell::HelpText("/dev/lp9");
  // rfind with position 0 can match only at the very start, so this tests a prefix without
  // searching the whole text.
  EXPECT_EQ(help.rfind("Usage: kova [OPTION]... [PATH]...\n", 0), 0u) << help;
  EXPECT_NE(help.find("else /dev/lp9)"), std::string::npos) << help;
  for (const char* option :
       {"--printer", "--text", "--ansi", "--image", "--check", "--help", "--version",
        "KOVA_PRINTER", "NO_COLOR", "--search", "--forget", "--no-state", "KOVA_STATE",
        "XDG_STATE_HOME", "--html", "--ice", "--force", "--strict", "--format"})
    EXPECT_NE(help.find(option), std::string::npos) << option << " missing from\n" << help;
  // Every line fits a terminal of 80 columns.
  for (std::size_t start = 0, end = 0; start < help.size(); start = end + 1) {
    // Each pass takes one line: in "ab\ncd\n" the ends are 2 and 5, then start becomes 6, the
    // size, and the loop stops. That relies on the text ending in a newline. The newline is not
    // counted, and exactly 80 passes.
    end = help.find('\n', start);
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
  }
  // The last line says where the full manual is.
  const std::string last = help.substr(help.rfind('\n', help.size() - 2) + 1);
  // The search for the line's start begins at size - 2 to step over the final newline: in
  // "ab\ncd\n" it finds index 2 and the last line is "cd\n".
  EXPECT_NE(last.find("man kova"), std::string::npos) << last;
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

// --check's own options: whether warnings fail it and the report's format, with --check only.
TEST(CommandLine, CheckTakesStrictAndFormat) {
  // The abbreviated row uses the shortest kind of prefix that still names one option: "--st" and
  // "--form" work where the table shows "--s" and "--fo" to be ambiguous.
  const struct {
    std::vector<std::string> args;
    // json is false both for "text" and when no format is given. The last --format wins, so json
    // followed by text expects false. Rows with an error expect both flags false, even where
    // --strict was read.
    bool strict, json;
    std::string error;
  } cases[] = {
      {{"--check", "--strict", "mag/issue7"}, true, false, ""},
      {{"--check", "--format=json"}, false, true, ""},
      {{"--format", "text", "--check"}, false, false, ""},
      {{"--check", "--format=json", "--format=text"}, false, false, ""},
      {{"--che", "--st", "--form=json"}, true, true, ""},
      {{"--check", "--format=JSON"},
       false,
       false,
       "invalid argument 'JSON' for '--format' (valid: 'text', 'json')"},
      {{"--check", "--format"}, false, false, "option '--format' requires an argument"},
      {{"--strict", "issue"}, false, false, "--strict needs --check"},
      {{"--text", "--format=json"}, false, false, "--format needs --check"},
  };
  for (const auto& c : cases) {
    const CommandLine got = Parse(c.args);
    // These rows have no names, so the printed words tell which one failed.
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(got.error, c.error) << what;
    // The mode needs no column: both options are accepted only with --check, so a row without an
    // error must be a Check.
    EXPECT_EQ(got.mode, c.error.empty() ? RunMode::Check : RunMode::UsageError) << what;
    EXPECT_EQ(got.strict, c.strict) << what;
    EXPECT_EQ(got.json, c.json) << what;
  }
  // The rows do not compare operands, so this sees that --strict does not take the word after it
  // as its value.
  EXPECT_EQ(Parse({"--check", "--strict", "mag/issue7"}).paths,
            std::vector<std::string>{"mag/issue7"});
}

// --search takes the next word whole, both spaces included, while the operand before it remains a
// path.
TEST(CommandLine, SearchKeepsItsTextAndNoStateItsFlag) {
  const shell::CommandLine search = Parse({"lib", "--search", "two  words", "--no-state"});
  EXPECT_EQ(search.searchText, "two  words");
  EXPECT_TRUE(search.noState);
  EXPECT_EQ(search.paths, std::vector<std::string>{"lib"});
  EXPECT_FALSE(Parse({"lib"}).noState);
  const shell::CommandLine html = Parse({"--html", "--ice", "--force", "site"});
  // --force is accepted here because --html is present; the table's ForceAlone row shows it
  // refused without.
  EXPECT_TRUE(html.ice && html.force);
  // Unlike --force, --ice is accepted without --html.
  EXPECT_TRUE(Parse({"--ansi", "--ice"}).ice);
}

}  // namespace
}  // namespace kova
