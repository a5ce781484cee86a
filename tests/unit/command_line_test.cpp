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

CommandLine Parse(const std::vector<std::string>& args, const char* envPrinter = nullptr) {
  std::vector<const char*> argv{"kova"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(argv.size() - 1), argv.data(), envPrinter);
}

const char* ModeName(RunMode mode) {
  switch (mode) {
    case RunMode::Read: return "Read";
    case RunMode::Help: return "Help";
    case RunMode::Version: return "Version";
    case RunMode::Text: return "Text";
    case RunMode::Ansi: return "Ansi";
    case RunMode::Check: return "Check";
    case RunMode::UsageError: return "UsageError";
  }
  return "?";
}

struct ParseCase {
  const char* name;
  std::vector<std::string> args;
  const char* envPrinter;
  RunMode mode;
  std::string issueDir, printer;
  std::vector<std::string> files;
  std::string image;
  std::string error;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class CommandLineParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParse, GivesTheOptions) {
  const ParseCase& c = GetParam();
  const CommandLine got = Parse(c.args, c.envPrinter);
  EXPECT_STREQ(ModeName(got.mode), ModeName(c.mode));
  EXPECT_EQ(got.issueDir, c.issueDir);
  EXPECT_EQ(got.printer, c.printer);
  EXPECT_EQ(got.files, c.files);
  EXPECT_EQ(got.image, c.image);
  EXPECT_EQ(got.error, c.error);
}

using V = std::vector<std::string>;
constexpr RunMode Read = RunMode::Read, Help = RunMode::Help, Version = RunMode::Version,
                  Text = RunMode::Text, Ansi = RunMode::Ansi, Check = RunMode::Check,
                  Usage = RunMode::UsageError;

// clang-format off
const ParseCase ParseCases[] = {
    {"NoArguments",              {},                          nullptr,  Read,    "",     "",      {}, "", ""},
    {"IssueDir",                 {"issues/42"},               nullptr,  Read,    "issues/42", "", {}, "", ""},
    {"HelpShort",                {"-h"},                      nullptr,  Help,    "",     "",      {}, "", ""},
    {"HelpLong",                 {"--help"},                  nullptr,  Help,    "",     "",      {}, "", ""},
    {"HelpAbbreviated",          {"--he"},                    nullptr,  Help,    "",     "",      {}, "", ""},
    {"HelpBeforeAnError",        {"--help", "--bogus"},       nullptr,  Help,    "",     "",      {}, "", ""},
    {"VersionShort",             {"-V"},                      nullptr,  Version, "",     "",      {}, "", ""},
    {"VersionLong",              {"--version"},               nullptr,  Version, "",     "",      {}, "", ""},
    {"CombinedShortOptions",     {"-Vh"},                     nullptr,  Version, "",     "",      {}, "", ""},
    {"PrinterShortSeparate",     {"-p", "/dev/usb/lp0"},      nullptr,  Read,    "",     "/dev/usb/lp0", {}, "", ""},
    {"PrinterShortAttached",     {"-pLPT1"},                  nullptr,  Read,    "",     "LPT1",  {}, "", ""},
    {"PrinterLongEquals",        {"--printer=|lp -d x"},      nullptr,  Read,    "",     "|lp -d x", {}, "", ""},
    {"PrinterLongSeparate",      {"--printer", "|lp"},        nullptr,  Read,    "",     "|lp",   {}, "", ""},
    {"PrinterEmptyValue",        {"--printer="},              nullptr,  Read,    "",     "",      {}, "", ""},
    {"PrinterLastOneWins",       {"-p", "a", "-p", "b"},      nullptr,  Read,    "",     "b",     {}, "", ""},
    {"PrinterAfterTheOperand",   {"dir", "-p", "x"},          nullptr,  Read,    "dir",  "x",     {}, "", ""},
    {"PrinterTakesADashValue",   {"-p", "-V"},                nullptr,  Read,    "",     "-V",    {}, "", ""},
    {"EnvironmentPrinter",       {},                          "|lp",    Read,    "",     "|lp",   {}, "", ""},
    {"OptionBeatsEnvironment",   {"-p", "LPT1"},              "|lp",    Read,    "",     "LPT1",  {}, "", ""},
    {"DashDashEndsOptions",      {"--", "-h"},                nullptr,  Read,    "-h",   "",      {}, "", ""},
    {"DashIsAnOperand",          {"-"},                       nullptr,  Read,    "-",    "",      {}, "", ""},
    {"Text",                     {"--text"},                  nullptr,  Text,    "",     "",      {}, "", ""},
    {"TextFiles",                {"--text", "A.TXT", "-", "B.TXT"}, nullptr, Text, "",   "",      V{"A.TXT", "-", "B.TXT"}, "", ""},
    {"AnsiFilesBeforeOption",    {"A.TXT", "--ansi"},         nullptr,  Ansi,    "",     "",      V{"A.TXT"}, "", ""},
    {"AnsiAfterDashDash",        {"--ansi", "--", "--help"},  nullptr,  Ansi,    "",     "",      V{"--help"}, "", ""},
    {"AnsiImage",                {"--ansi", "--image", "T.BIN"}, nullptr, Ansi,  "",     "",      {}, "T.BIN", ""},
    {"TextImageEquals",          {"--image=T.BIN", "--text"}, nullptr,  Text,    "",     "",      {}, "T.BIN", ""},
    {"Check",                    {"--check"},                 nullptr,  Check,   "",     "",      {}, "", ""},
    {"CheckIssueDir",            {"--check", "issue"},        nullptr,  Check,   "issue", "",     {}, "", ""},
    {"UnknownShort",             {"-x"},                      nullptr,  Usage,   "",     "",      {}, "", "invalid option -- 'x'"},
    {"VersionBeforeAnUnknown",   {"--text", "-Vx"},           nullptr,  Version, "",     "",      {}, "", ""},
    {"UnknownAfterAGroupLetter", {"--check", "-xV"},          nullptr,  Usage,   "",     "",      {}, "", "invalid option -- 'x'"},
    {"UnknownLong",              {"--bogus"},                 nullptr,  Usage,   "",     "",      {}, "", "unrecognized option '--bogus'"},
    {"UnknownLongWithValue",     {"--bogus=1"},               nullptr,  Usage,   "",     "",      {}, "", "unrecognized option '--bogus'"},
    {"FlagGivenAValue",          {"--text=A.TXT"},            nullptr,  Usage,   "",     "",      {}, "", "option '--text' doesn't allow an argument"},
    {"HelpGivenAValue",          {"--help=1"},                nullptr,  Usage,   "",     "",      {}, "", "option '--help' doesn't allow an argument"},
    {"PrinterShortMissing",      {"-p"},                      nullptr,  Usage,   "",     "",      {}, "", "option requires an argument -- 'p'"},
    {"PrinterLongMissing",       {"--printer"},               nullptr,  Usage,   "",     "",      {}, "", "option '--printer' requires an argument"},
    {"ImageMissing",             {"--ansi", "--image"},       nullptr,  Usage,   "",     "",      {}, "", "option '--image' requires an argument"},
    {"TwoIssueDirs",             {"a", "b"},                  nullptr,  Usage,   "",     "",      {}, "", "extra operand 'b'"},
    {"CheckTwoIssueDirs",        {"--check", "a", "b", "c"},  nullptr,  Usage,   "",     "",      {}, "", "extra operand 'b'"},
    {"ImageWithFiles",           {"--ansi", "--image", "T.BIN", "A.TXT"}, nullptr, Usage, "", "", {}, "", "extra operand 'A.TXT'"},
    {"ImageAlone",               {"--image", "T.BIN"},        nullptr,  Usage,   "",     "",      {}, "", "--image needs --text or --ansi"},
    {"TextAndAnsi",              {"--text", "--ansi"},        nullptr,  Usage,   "",     "",      {}, "", "only one of --text, --ansi and --check may be given"},
    {"TextAndCheck",             {"--check", "--text"},       nullptr,  Usage,   "",     "",      {}, "", "only one of --text, --ansi and --check may be given"},
};
// clang-format on

std::string ParseCaseName(const ::testing::TestParamInfo<ParseCase>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(CommandLine, CommandLineParse, ::testing::ValuesIn(ParseCases),
                         ParseCaseName);

// A scan stopped inside a group of short options, or moved the operands, must not carry
// over into the next one, nor touch the caller's arguments.
TEST(CommandLine, EachParseStartsAfreshAndLeavesArgvAlone) {
  std::vector<std::string> args{"kova", "dir", "-p", "x"};
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  const std::vector<const char*> before = argv;
  const CommandLine first = ParseCommandLine(4, argv.data(), nullptr);
  EXPECT_EQ(argv, before) << "the operands were moved in the caller's array";
  EXPECT_EQ(first.issueDir, "dir");

  // Stops at -V inside "-Vp", then a fresh scan must see -h, not the rest of the group.
  EXPECT_EQ(Parse({"-Vp"}).mode, RunMode::Version);
  EXPECT_EQ(Parse({"-h"}).mode, RunMode::Help);
  const CommandLine again = ParseCommandLine(4, argv.data(), nullptr);
  EXPECT_EQ(again.issueDir, "dir");
  EXPECT_EQ(again.printer, "x");
}

TEST(CommandLine, TextsNameTheProgramAndTheUsage) {
  EXPECT_EQ(shell::VersionText(), "kova " KOVA_VERSION_FOR_TESTS "\n");
  EXPECT_EQ(shell::UsageErrorText("extra operand 'b'"),
            "kova: extra operand 'b'\n"
            "Usage: kova [OPTION]... [ISSUE-DIR]\n"
            "Try 'kova --help' for more information.\n");
  const std::string help = shell::HelpText("/dev/lp9");
  EXPECT_EQ(help.rfind("Usage: kova [OPTION]... [ISSUE-DIR]\n", 0), 0u) << help;
  EXPECT_NE(help.find("else /dev/lp9)"), std::string::npos) << help;
  for (const char* option : {"--printer", "--text", "--ansi", "--image", "--check", "--help",
                             "--version", "KOVA_PRINTER", "NO_COLOR"})
    EXPECT_NE(help.find(option), std::string::npos) << option << " missing from\n" << help;
}

}  // namespace
}  // namespace kova
