/*
 * Builds a tool's command line parser, turns its outcome into an exit status or a command to run,
 * and wraps the tool's run function. A caller adds options and commands first, then calls parse,
 * which returns a status or leaves the chosen command marked as parsed. Help and error messages go
 * by that command, or by the program when there is none. The parser shares the usage formatter
 * with this object, so usage lines added after the constructor still show.
 */
#include "tools/support/CommandLine.h"

#include <csignal>
#include <iostream>
#include <memory>
#include <new>
#include <utility>

#include "exchange/PrintableText.h"
#include "tools/support/AbsolutePath.h"

namespace skiffwise {

// Each command's usage line, whole, as the README and the manual give it;
// the program's help shows them all.
class UsageFormatter final : public CLI::Formatter {
 public:
  void add(std::string command, std::string usage) {
    usages_.emplace_back(std::move(command), std::move(usage));
  }

  std::string make_usage(const CLI::App* app, std::string) const override {
    std::string lines;
    for (const auto& [command, usage] : usages_) {
      // A match returns that command's line alone and drops those gathered so far. A name that
      // matches none, as the program's, gets them all, the later ones indented by seven spaces to
      // line up after "Usage: ".
      if (command == app->get_name()) return "Usage: " + usage + "\n";
      lines += (lines.empty() ? "Usage: " : "       ") + usage + "\n";
    }
    return lines;
  }

  // A command's help names the program's options too, which it takes as well.
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
    std::string help = CLI::Formatter::make_help(app, name, mode);
    if (mode != CLI::AppFormatMode::Normal || app->get_parent() == nullptr) return help;
    const CLI::App* program = app->get_parent();
    // The command's own help already lists --help, so the program's is left out.
    const auto options = program->get_options(
        [program](const CLI::Option* option) { return option != program->get_help_ptr(); });
    // The group goes in before the last occurrence of the footer, so the exit codes still end the
    // help; the search relies on the footer being in the text.
    help.insert(help.rfind('\n' + make_footer(app)), make_group("Options of every command", false, options));
    return help;
  }

 private:
  std::vector<std::pair<std::string, std::string>> usages_;
};

CommandLine::CommandLine(std::string program, const std::string& description, std::string exitCodes)
    : program_(std::move(program)), usage_(std::make_shared<UsageFormatter>()), app_(description, program_) {
  app_.require_subcommand(1);
  // Commands inherit this, the option defaults and the formatter at their creation, so the
  // constructor sets them before addCommand can run.
  app_.fallthrough();
  app_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app_.set_version_flag("--version", program_ + " " + SKIFFWISE_VERSION, "Print the version and exit");
  app_.formatter(usage_);
  app_.footer(std::move(exitCodes));
}

void CommandLine::addHome(std::optional<std::string>& home, const std::string& description) {
  addHomeOption(app_, home, description);
}

CLI::App* CommandLine::addCommand(const std::string& name, const std::string& description,
                                  std::string usage) {
  usage_->add(name, std::move(usage));
  CLI::App* command = app_.add_subcommand(name, description);
  command->footer(app_.get_footer());
  commands_.push_back(command);
  return command;
}

std::optional<int> CommandLine::parse(int argc, char** argv) {
  try {
    // Help and version arrive as exceptions derived from ParseError, so their handlers must stand
    // before its own.
    app_.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::CallForHelp&) {
    std::cout << parsedCommand().help();
    return 0;
  } catch (const CLI::CallForVersion& version) {
    std::cout << version.what() << "\n";
    return 0;
  } catch (const CLI::ParseError& error) {
    // Leftover words are examined before the kind of error, since the parser may complain of a
    // missing command when a mistyped one was given: "frob" alone gives unknown command "frob".
    const auto extra = app_.remaining(true);
    // The first word, no option, where a command was wanted.
    if (app_.get_subcommands().empty() && !extra.empty() && !extra.front().starts_with('-')) {
      return badArguments("unknown command \"" + extra.front() + "\"");
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&error) == nullptr) return badArguments(error.what());
    // In the order given, which the parser's own message turns around when
    // they fall through from a command.
    std::string words = extra.size() == 1 ? "The following argument was not expected:"
                                          : "The following arguments were not expected:";
    for (const auto& word : extra) words += " " + word;
    return badArguments(words);
  }
}

int CommandLine::badArguments(std::string_view why) const {
  const CLI::App& command = parsedCommand();
  // For a program "tool" with "send" parsed, this points to 'tool send --help'; with no command
  // parsed, to 'tool --help'.
  const std::string help = command.get_parent() == nullptr ? program_ : program_ + " " + command.get_name();
  std::cerr << program_ << ": " << printableText(why) << "\nTry '" << help
            << " --help' for more information.\n";
  return kBadArguments;
}

const CLI::App& CommandLine::parsedCommand() const {
  for (const CLI::App* command : commands_) {
    if (command->parsed()) return *command;
  }
  return app_;
}

CLI::Option* addHomeOption(CLI::App& app, std::optional<std::string>& home, const std::string& description) {
  // The transform changes the word before it is stored; without the option, home keeps its value.
  return app.add_option("--home", home, description)->type_name("DIR")->transform(absolutePathArgument());
}

int runTool(std::string_view program, int (*run)(int, char**), int argc, char** argv) {
  // A write to a closed pipe then fails with EPIPE instead of killing the process.
  std::signal(SIGPIPE, SIG_IGN);
  // So does a file-size limit, rather than end the process with nothing
  // said and a temporary file left.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << program << ": not enough memory\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << program << ": " << printableText(error.what()) << "\n";
    return 1;
  }
}

}  // namespace skiffwise
