// skiffwise-finder: a stand-in Finder that drives the real extension object
// through the stand-in platform.
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "extension/FinderSyncExtension.h"
#include "platform/standin/StandInPlatform.h"
#include "tools/finder/MenuPrinting.h"
#include "tools/finder/Numbers.h"

namespace {

using namespace skiffwise;

constexpr int kBadArguments = 2;

void configureHome(StandInPlatform& platform, const std::optional<std::string>& home) {
  const char* processHome = std::getenv("HOME");
  platform.processHome = processHome != nullptr ? processHome : "";
  if (home) {
    platform.userDatabase = StandInPlatform::UserDatabase::entryWithHome;
    platform.userDatabaseHome = *home;
  }
}

int runMenu(const std::optional<std::string>& home, std::uint64_t kind, bool json) {
  StandInPlatform platform;
  configureHome(platform, home);
  std::unique_ptr<Menu> menu;
  try {
    SkiffwiseSyncExtension extension(platform);
    menu = extension.menu(kind);
  } catch (...) {
    // As on the platform side: a failure gives no menu.
  }
  if (!menu) return 1;
  const auto& shown = static_cast<const StandInMenu&>(*menu);
  std::cout << (json ? finder::menuAsJson(shown) : finder::menuAsTree(shown));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Stand-in Finder for the SkiffwiseSync extension", "skiffwise-finder"};
  app.require_subcommand(1);

  std::optional<std::string> home;
  std::string kindText = "0";
  bool json = false;
  auto* menuCommand = app.add_subcommand("menu", "Make one menu request and print the menu");
  menuCommand->add_option("--home", home, "Home directory that the user database gives");
  menuCommand->add_option("--kind", kindText, "Menu kind (unsigned 64-bit)")->capture_default_str();
  menuCommand->add_flag("--json", json, "Print the menu as JSON");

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
    const auto kind = finder::parseUnsigned64(kindText);
    if (!kind) {
      std::cerr << "--kind takes an unsigned 64-bit number\n" << menuCommand->help();
      return kBadArguments;
    }
    return runMenu(home, *kind, json);
  }
  return kBadArguments;
}
