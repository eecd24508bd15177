// skiffwise-finder: a stand-in Finder that drives the real extension object
// through the stand-in platform.
#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "exchange/PrintableText.h"
#include "tools/finder/Commands.h"
#include "tools/finder/Numbers.h"
#include "tools/support/AbsolutePath.h"

using namespace skiffwise::finder;

namespace {

constexpr const char* kExitCodes =
    "Exit codes:\n"
    "  menu    0 a menu was shown, 1 no menu (the reason on standard error), 2 bad arguments\n"
    "  choose  0 a request file was written, 1 none was, 2 bad arguments\n";

constexpr const char* kMenuUsage = "skiffwise-finder menu [--home DIR] [--kind INT] [--json | --count]";
constexpr const char* kChooseUsage =
    "skiffwise-finder choose [--home DIR] [--host-running] [--bundle PATH] [--tag INT] [--] [PATH...]";

// Every usage line in one form, the command's whole line.
class UsageFormatter final : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App* app, std::string) const override {
    if (app->get_name() == "menu") return std::string("Usage: ") + kMenuUsage + "\n";
    if (app->get_name() == "choose") return std::string("Usage: ") + kChooseUsage + "\n";
    return std::string("Usage: ") + kMenuUsage + "\n       " + kChooseUsage + "\n";
  }
};

int run(int argc, char** argv) {
  const CLI::Validator absolutePath = skiffwise::absolutePathArgument();
  CLI::App app{"Stand-in Finder for the SkiffwiseSync extension", "skiffwise-finder"};
  app.require_subcommand(1);
  app.formatter(std::make_shared<UsageFormatter>());
  app.footer(kExitCodes);

  MenuOptions menu;
  std::string kindText = "0";
  auto* menuCommand = app.add_subcommand("menu", "Make one menu request and print the returned menu");
  menuCommand->add_option("--home", menu.home, "Home directory that the user database gives")
      ->type_name("DIR")
      ->transform(absolutePath);
  menuCommand->add_option("--kind", kindText, "Menu kind, an unsigned 64-bit number")
      ->type_name("INT")
      ->capture_default_str();
  auto* json = menuCommand->add_flag("--json", menu.json, "Print the menu as one JSON object");
  menuCommand
      ->add_flag("--count", menu.count,
                 "Build the menu through a platform that only counts; print \"N items, M destinations, "
                 "depth D\"")
      ->excludes(json);
  menuCommand->footer(kExitCodes);

  ChooseOptions choose;
  std::optional<std::string> tagText;
  auto* chooseCommand =
      app.add_subcommand("choose", "Make the menu request, then choose the item with a tag for PATHs");
  chooseCommand->add_option("--home", choose.home, "Home directory that the user database gives")
      ->type_name("DIR")
      ->transform(absolutePath);
  chooseCommand->add_flag("--host-running", choose.hostRunning, "Report one running host application");
  chooseCommand->add_option("--bundle", choose.bundle, "Where the extension's own bundle lies")
      ->type_name("PATH")
      ->transform(absolutePath);
  chooseCommand->add_option("--tag", tagText, "Tag of the chosen item, a signed 64-bit number")
      ->type_name("INT");
  chooseCommand->add_option("paths", choose.paths, "The selected items")
      ->type_name("PATH")
      ->transform(absolutePath);
  chooseCommand->footer(kExitCodes);

  if (argc > 1 && argv[1][0] != '-' && std::string_view(argv[1]) != "menu" &&
      std::string_view(argv[1]) != "choose") {
    std::cerr << "skiffwise-finder: unknown command \"" << skiffwise::printableText(argv[1]) << "\"\n"
              << app.help();
    return kBadArguments;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    const auto* failed = menuCommand->parsed() ? menuCommand : chooseCommand->parsed() ? chooseCommand : &app;
    std::cerr << "skiffwise-finder: " << skiffwise::printableText(error.what()) << "\n" << failed->help();
    return kBadArguments;
  }

  if (menuCommand->parsed()) {
    const auto kind = parseUnsigned64(kindText);
    if (!kind) {
      std::cerr << "skiffwise-finder: --kind takes an unsigned 64-bit number\n" << menuCommand->help();
      return kBadArguments;
    }
    menu.kind = *kind;
    return runMenu(menu);
  }
  if (tagText) {
    choose.tag = parseSigned64(*tagText);
    if (!choose.tag) {
      std::cerr << "skiffwise-finder: --tag takes a signed 64-bit number\n" << chooseCommand->help();
      return kBadArguments;
    }
  }
  const int status = runChoose(choose);
  if (status == kBadArguments) std::cerr << chooseCommand->help();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe then reaches the commands as a failed write.
  std::signal(SIGPIPE, SIG_IGN);
  // So does a file-size limit, rather than end the process with nothing
  // said and a temporary file left.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "skiffwise-finder: not enough memory\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "skiffwise-finder: " << skiffwise::printableText(error.what()) << "\n";
    return 1;
  }
}
