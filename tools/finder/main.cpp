// skiffwise-finder: a stand-in Finder that drives the real extension object
// through the stand-in platform.
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "tools/finder/Commands.h"
#include "tools/finder/Numbers.h"
#include "tools/support/AbsolutePath.h"
#include "tools/support/CommandLine.h"

using namespace skiffwise::finder;

namespace {

// The indented lines matter to the command line tests, which look for the heading and for each
// command's name after two spaces.
constexpr const char* kExitCodes =
    "Exit codes:\n"
    "  menu    0 a menu was shown, 1 no menu (the reason on standard error), 2 bad arguments\n"
    "  choose  0 a request file was written, 1 none was, 2 bad arguments\n"
    "  each    1 as well when standard output cannot be written\n";

int run(int argc, char** argv) {
  const CLI::Validator absolutePath = skiffwise::absolutePathArgument();
  skiffwise::CommandLine line("skiffwise-finder", "Stand-in Finder for the SkiffwiseSync extension",
                              kExitCodes);
  // One variable serves both commands, because --home may stand before or after the command. It is
  // copied into the chosen command's options once parsing is done.
  std::optional<std::string> home;
  line.addHome(home, "Home directory that the user database gives");

  MenuOptions menu;
  // Kept as text so that parseUnsigned64 decides what counts as a number: "-1" or "0x10" ends in
  // bad arguments.
  std::string kindText = "0";
  auto* menuCommand = line.addCommand("menu", "Make one menu request and print the returned menu",
                                      "skiffwise-finder menu [--home DIR] [--kind N] [--json | --count]");
  menuCommand->add_option("--kind", kindText, "Menu kind, an unsigned 64-bit number (default 0)")
      ->type_name("N");
  auto* json = menuCommand->add_flag("--json", menu.json, "Print the menu as one JSON object");
  menuCommand
      ->add_flag("--count", menu.count,
                 "Build the menu through a platform that only counts; print \"N items, M destinations, "
                 "depth D\"")
      ->excludes(json);

  ChooseOptions choose;
  // Stays empty when --tag is absent, which tells a missing tag from a malformed one below.
  std::optional<std::string> tagText;
  auto* chooseCommand = line.addCommand(
      "choose", "Make the menu request, then choose the item with a tag for PATHs",
      "skiffwise-finder choose [--home DIR] [--host-running] [--bundle PATH] [--tag N] [--] [PATH...]");
  chooseCommand->add_flag("--host-running", choose.hostRunning, "Report one running host application");
  chooseCommand->add_option("--bundle", choose.bundle, "Where the extension's own bundle lies")
      ->type_name("PATH")
      ->transform(absolutePath);
  chooseCommand->add_option("--tag", tagText, "Tag of the chosen item, a signed 64-bit number")
      ->type_name("N");
  chooseCommand->add_option("paths", choose.paths, "The selected items")
      ->type_name("PATH")
      ->transform(absolutePath);

  // A status here means that the run is over already, as after a bad argument. The options hold
  // usable values only when there is none.
  if (const auto status = line.parse(argc, argv)) return *status;
  if (menuCommand->parsed()) {
    const auto kind = parseUnsigned64(kindText);
    if (!kind) return line.badArguments("--kind takes an unsigned 64-bit number");
    menu.kind = *kind;
    menu.home = home;
    return runMenu(menu);
  }
  // A malformed tag is refused here, before any menu is requested. Were the empty result passed
  // on, runChoose would take it for no tag and ask.
  if (tagText) {
    choose.tag = parseSigned64(*tagText);
    if (!choose.tag) return line.badArguments("--tag takes a signed 64-bit number");
  } else if (isatty(STDIN_FILENO) == 0) {
    return line.badArguments("--tag is needed when standard input is not a terminal");
  }
  choose.home = home;
  return runChoose(choose);
}

}  // namespace

int main(int argc, char** argv) { return skiffwise::runTool("skiffwise-finder", run, argc, argv); }
