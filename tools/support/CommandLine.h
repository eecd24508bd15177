#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skiffwise {

inline constexpr int kBadArguments = 2;

class UsageFormatter;

// The command line of either tool: commands, each with its usage line; the
// program's options (--home DIR, --help, --version) before the command or
// among its own, as git takes them; an option given twice takes the last;
// every help ends with the exit codes; a bad argument is one line with the
// program's name, then a pointer to --help.
class CommandLine {
 public:
  CommandLine(std::string program, const std::string& description, std::string exitCodes);

  // --home DIR, made absolute, for every command.
  void addHome(std::optional<std::string>& home, const std::string& description);
  CLI::App* addCommand(const std::string& name, const std::string& description, std::string usage);

  // The exit status when the program ends here (help or version printed,
  // bad arguments said), none when the parsed command is to run.
  [[nodiscard]] std::optional<int> parse(int argc, char** argv);

  // Says why the parsed command's arguments are bad; returns kBadArguments.
  int badArguments(std::string_view why) const;

 private:
  const CLI::App& parsedCommand() const;

  std::string program_;
  std::shared_ptr<UsageFormatter> usage_;
  CLI::App app_;
  std::vector<CLI::App*> commands_;
};

// --home DIR, made absolute: the one option every program of ours takes.
CLI::Option* addHomeOption(CLI::App& app, std::optional<std::string>& home, const std::string& description);

// main() of either tool around its run: a closed pipe reaches the commands
// as a failed write, and what escapes them is said with the program's name.
int runTool(std::string_view program, int (*run)(int, char**), int argc, char** argv);

}  // namespace skiffwise
