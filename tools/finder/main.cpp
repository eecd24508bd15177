// skiffwise-finder: a stand-in Finder that drives the real extension object
// through the stand-in platform.
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "tools/finder/Commands.h"
#include "tools/finder/Numbers.h"

using namespace skiffwise::finder;

namespace {

int run(int argc, char** argv) {
  CLI::App app{"Stand-in Finder for the SkiffwiseSync extension", "skiffwise-finder"};
  app.require_subcommand(1);

  MenuOptions menu;
  std::string kindText = "0";
  auto* menuCommand = app.add_subcommand("menu", "Make one menu request and print the returned menu");
  menuCommand->add_option("--home", menu.home, "Home directory that the user database gives");
  menuCommand->add_option("--kind", kindText, "Menu kind, an unsigned 64-bit number")->capture_default_str();
  menuCommand->add_flag("--json", menu.json, "Print the menu as one JSON object");

  ChooseOptions choose;
  std::optional<std::string> tagText;
  auto* chooseCommand =
      app.add_subcommand("choose", "Make the menu request, then choose the item with a tag for PATHs");
  chooseCommand->add_option("--home", choose.home, "Home directory that the user database gives");
  chooseCommand->add_flag("--host-running", choose.hostRunning, "Report one running host application");
  chooseCommand->add_option("--bundle", choose.bundle, "Where the extension's own bundle lies");
  chooseCommand->add_option("--tag", tagText, "Tag of the chosen item, a signed 64-bit number");
  chooseCommand->add_option("paths", choose.paths, "The selected items");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    std::cerr << error.what() << "\n" << app.help();
    return kBadArguments;
  }

  if (menuCommand->parsed()) {
    const auto kind = parseUnsigned64(kindText);
    if (!kind) {
      std::cerr << "--kind takes an unsigned 64-bit number\n" << menuCommand->help();
      return kBadArguments;
    }
    menu.kind = *kind;
    return runMenu(menu);
  }
  if (tagText) {
    choose.tag = parseSigned64(*tagText);
    if (!choose.tag) {
      std::cerr << "--tag takes a signed 64-bit number\n" << chooseCommand->help();
      return kBadArguments;
    }
  }
  const int status = runChoose(choose);
  if (status == kBadArguments) std::cerr << chooseCommand->help();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "skiffwise-finder: " << error.what() << "\n";
    return 1;
  }
}
