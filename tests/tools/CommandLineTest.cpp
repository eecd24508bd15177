// Both tools' command lines, one shape: the version, the program's options
// before the command, the last of a repeated option, every help's
// placeholders and exit codes, and a bad argument said in two lines.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "exchange/ExchangeDirectory.h"
#include "tests/TemporaryDirectory.h"
#include "tests/support/RunProgram.h"

namespace skiffwise {
namespace {

// One program under test with the words its cases need. The tests use commands[0] without a check,
// so commands must not be empty, and every name in it must head an indented line in each help of
// that tool.
struct Tool {
  std::string name;
  std::string path;
  // A command that says, on standard error, which exchange directory it read.
  std::string readsTheHome;
  std::vector<std::string> commands;
  // Two words too many, "b c", after an option.
  std::vector<std::string> extraWords;
};

// Each extraWords leaves exactly b and c over. For the host, "/" belongs to --home and a is the
// file that check accepts. The finder's menu takes no plain words, so b and c are both surplus
// though an option stands between them.
const Tool kTools[] = {
    {"skiffwise-host",
     SKIFFWISE_HOST_PATH,
     "check",
     {"check", "publish", "take", "doctor"},
     {"check", "--home", "/", "a", "b", "c"}},
    {"skiffwise-finder",
     SKIFFWISE_FINDER_PATH,
     "menu",
     {"menu", "choose"},
     {"menu", "b", "--home", "/", "c"}},
};

// GoogleTest finds this by the argument's namespace, so it must stay beside Tool. Failures then
// show the tool's name instead of the raw bytes of the struct.
void PrintTo(const Tool& tool, std::ostream* out) { *out << tool.name; }

// Callers pass only the words after the program's name. The vector is taken by value so that the
// path can be put in front without touching the caller's list.
ProgramRun run(const Tool& tool, std::vector<std::string> args) {
  args.insert(args.begin(), tool.path);
  return runProgram(args);
}

class CommandLine : public testing::TestWithParam<Tool> {
 protected:
  const Tool& tool = GetParam();
  // Two separate homes, so that output naming the wrong one shows which --home was obeyed.
  TemporaryDirectory home;
  TemporaryDirectory other;
};

TEST_P(CommandLine, VersionIsTheProjectsWherever) {
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--version"}, {tool.commands[0], "--version"}}) {
    const auto result = run(tool, args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, tool.name + " " SKIFFWISE_VERSION "\n");
    EXPECT_EQ(result.err, "");
  }
}

// As git takes them; and the last of two, as git and ripgrep do.
TEST_P(CommandLine, HomeBeforeTheCommandOrAfterTheLastOneGiven) {
  const std::string h = home.path().string();
  const std::string o = other.path().string();
  // This run is the yardstick for the loop below. The assertions first prove that its message
  // names the directory under h. Without them, a tool that ignored --home would give equal output
  // each time and pass.
  const auto after = run(tool, {tool.readsTheHome, "--home", h});
  ASSERT_EQ(after.status, 1);
  ASSERT_NE(after.err.find(exchangeDirectoryPath(h)), std::string::npos) << after.err;
  // In each case h is the last home given. If the first one won, the second and third runs would
  // name the directory under o, and the comparison of standard error would fail.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--home", h, tool.readsTheHome},
           {"--home", o, tool.readsTheHome, "--home", h},
           {tool.readsTheHome, "--home", o, "--home", h},
       }) {
    const auto result = run(tool, args);
    EXPECT_EQ(result.status, after.status) << testing::PrintToString(args);
    EXPECT_EQ(result.out, after.out);
    EXPECT_EQ(result.err, after.err) << testing::PrintToString(args);
  }
}

TEST_P(CommandLine, EveryHelpNamesItsPlaceholdersAndExitCodes) {
  // The program's own help and one for each command: five runs for the host, three for the finder.
  std::vector<std::vector<std::string>> helps{{"--help"}};
  for (const auto& command : tool.commands) helps.push_back({command, "--help"});
  for (const auto& args : helps) {
    const auto result = run(tool, args);
    EXPECT_EQ(result.status, 0) << args[0];
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("--home DIR"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Exit codes:\n"), std::string::npos) << result.out;
    for (const auto& command : tool.commands) {
      // The line break, two spaces and trailing space match a name only where it starts an
      // indented entry, not inside a sentence. Every help must list all commands, not just its
      // own; for the finder, the exit code table has such lines.
      EXPECT_NE(result.out.find("\n  " + command + " "), std::string::npos)
          << command << " in " << result.out;
    }
    // The parser's own placeholders say nothing of what is meant.
    EXPECT_FALSE(std::regex_search(result.out, std::regex(R"(\b(TEXT|UINT|INT)\b)"))) << result.out;
  }
}

TEST_P(CommandLine, ABadArgumentIsOneLineAndAPointerToHelp) {
  const std::string command = tool.commands[0];
  const std::string commandHelp = "Try '" + tool.name + " " + command + " --help' for more information.\n";
  const std::string programHelp = "Try '" + tool.name + " --help' for more information.\n";
  // The pointer names the program's help until a command has been recognised, then that command's
  // help. An unknown option without a command, as in "--bogus", is reported as the missing
  // command.
  const struct {
    std::vector<std::string> args;
    std::string line;
    std::string pointer;
  } cases[] = {
      {{}, "A subcommand is required", programHelp},
      {{"frob"}, "unknown command \"frob\"", programHelp},
      {{"--home", "/", "frob", "a"}, "unknown command \"frob\"", programHelp},
      {{"--bogus"}, "A subcommand is required", programHelp},
      {{command, "--bogus"}, "The following argument was not expected: --bogus", commandHelp},
      // In the order given.
      {tool.extraWords, "The following arguments were not expected: b c", commandHelp},
      {{command, "--home"}, "--home: 1 required DIR missing", commandHelp},
      {{command, "--home", ""}, "--home: must not be empty", commandHelp},
  };
  for (const auto& c : cases) {
    const auto result = run(tool, c.args);
    EXPECT_EQ(result.status, 2) << testing::PrintToString(c.args);
    EXPECT_EQ(result.out, "");
    // The whole of standard error is compared, so a third line or a usage dump fails as well as a
    // changed wording.
    EXPECT_EQ(result.err, tool.name + ": " + c.line + "\n" + c.pointer) << testing::PrintToString(c.args);
  }
}

INSTANTIATE_TEST_SUITE_P(BothTools, CommandLine, testing::ValuesIn(kTools),
                         [](const testing::TestParamInfo<Tool>& tested) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the hyphenated tool name cannot serve. A third tool would
                           // also be called Finder here, and duplicate names are refused.
                           return tested.param.name == "skiffwise-host" ? std::string("Host")
                                                                        : std::string("Finder");
                         });

}  // namespace
}  // namespace skiffwise
