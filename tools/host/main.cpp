// skiffwise-host: the host application's side of the exchange, for hosts
// and for people: checks and publishes snapshots, takes requests.
#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "host/FolderTree.h"
#include "tools/host/Commands.h"
#include "tools/host/DoctorCommand.h"
#include "tools/support/AbsolutePath.h"
#include "tools/support/CommandLine.h"

using namespace skiffwise::host;

namespace {

constexpr const char* kExitCodes =
    "Exit codes:\n"
    "  check    0 a menu, 1 no menu (the reason on standard error), 2 bad arguments\n"
    "  publish  0 published, 1 not published (the reason on standard error), 2 bad arguments\n"
    "  take     0 every waiting request taken or rejected, 1 a fault stopped it, 2 bad arguments\n"
    "  doctor   0 no check failed, 1 one did, 2 bad arguments\n"
    "  each     1 as well when standard output cannot be written\n";

int run(int argc, char** argv) {
  const CLI::Validator absolutePath = skiffwise::absolutePathArgument();
  const CLI::Validator standardInputOrAbsolutePath(
      [&absolutePath](std::string& text) { return text == "-" ? std::string() : absolutePath(text); }, "",
      "- or absolute path");

  skiffwise::CommandLine line("skiffwise-host", "The host side of the SkiffwiseSync exchange", kExitCodes);
  std::optional<std::string> home;
  line.addHome(home, "Home directory whose exchange directory is meant");

  CheckOptions check;
  auto* checkCommand =
      line.addCommand("check", "Say whether the extension shows a menu for a snapshot, and why",
                      "skiffwise-host check [--home DIR] [FILE]");
  checkCommand->add_option("file", check.file, "Snapshot file (default: the exchange directory's)")
      ->type_name("FILE")
      ->transform(absolutePath);

  PublishOptions publish;
  publish.depth = skiffwise::kMaxSnapshotDepth;
  auto* publishCommand =
      line.addCommand("publish", "Check a snapshot and install it atomically as the snapshot file",
                      "skiffwise-host publish [--home DIR] (FILE | - | --tree DIR [--depth N])");
  auto* fileOption =
      publishCommand->add_option("file", publish.file, "Snapshot document, or - for standard input")
          ->type_name("FILE")
          ->transform(standardInputOrAbsolutePath);
  auto* treeOption =
      publishCommand->add_option("--tree", publish.tree, "Make the snapshot from this folder's subfolders")
          ->type_name("DIR")
          ->transform(absolutePath);
  publishCommand
      ->add_option("--depth", publish.depth,
                   "Levels of folders to take, 1 to " + std::to_string(skiffwise::kMaxSnapshotDepth) +
                       " (default " + std::to_string(skiffwise::kMaxSnapshotDepth) + ")")
      ->type_name("N")
      ->check(CLI::Range(std::size_t{1}, skiffwise::kMaxSnapshotDepth).description(""))
      ->needs(treeOption);
  fileOption->excludes(treeOption);

  TakeOptions take;
  auto* takeCommand = line.addCommand("take", "Print and remove the waiting requests, oldest first",
#if defined(SKIFFWISE_BUS_NAME)
                                      "skiffwise-host take [--home DIR] [--watch [--bus-name NAME]]");
#else
                                      "skiffwise-host take [--home DIR] [--watch]");
#endif
  auto* watchFlag = takeCommand->add_flag(
      "--watch", take.watch, "Go on taking requests as they arrive, until SIGINT, SIGTERM or SIGHUP");
#if defined(SKIFFWISE_BUS_NAME)
  takeCommand
      ->add_option("--bus-name", take.busName,
                   "Own NAME on the session bus while watching, so that the bus counts the host as running")
      ->type_name("NAME")
      ->needs(watchFlag);
#else
  static_cast<void>(watchFlag);
#endif

  DoctorOptions doctor;
  auto* doctorCommand =
      line.addCommand("doctor", "Say why the Skiffwise entry does not show up, and how to mend it",
#if defined(__APPLE__)
                      "skiffwise-host doctor [--home DIR] [--bundle PATH] [--fix]");
#else
                      "skiffwise-host doctor [--home DIR] [--bundle PATH] [--fix] "
                      "[--nautilus-extensions DIR]");
#endif
  // As the system's tools and log name it: absolute, without a final "/".
  doctorCommand
      ->add_option("--bundle", doctor.bundle,
                   "Extension bundle (default: the one in /Applications or ~/Applications)")
      ->type_name("PATH")
      ->transform(absolutePath);
  doctorCommand->add_flag("--fix", doctor.fix,
                          "Register or enable the extension where that is what is missing");
#if !defined(__APPLE__)
  doctorCommand
      ->add_option("--nautilus-extensions", doctor.nautilusExtensions,
                   "Nautilus's extension folder, where one module must register the menu")
      ->type_name("DIR");
#endif

  if (const auto status = line.parse(argc, argv)) return *status;
  if (checkCommand->parsed()) {
    check.home = home;
    return runCheck(check);
  }
  if (publishCommand->parsed()) {
    if (!publish.file && !publish.tree) return line.badArguments("publish takes FILE, - or --tree DIR");
    publish.home = home;
    return runPublish(publish);
  }
  if (doctorCommand->parsed()) {
    doctor.home = home;
    return runDoctor(doctor);
  }
  take.home = home;
  return runTake(take);
}

}  // namespace

int main(int argc, char** argv) { return skiffwise::runTool("skiffwise-host", run, argc, argv); }
