// skiffwise-host: the host application's side of the exchange, for hosts
// and for people: checks and publishes snapshots, takes requests.
#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>
#include <new>
#include <string>

#include "exchange/PrintableText.h"
#include "host/FolderTree.h"
#include "tools/host/Commands.h"
#include "tools/host/DoctorCommand.h"
#include "tools/support/AbsolutePath.h"

using namespace skiffwise::host;

namespace {

int run(int argc, char** argv) {
  const CLI::Validator absolutePath = skiffwise::absolutePathArgument();
  const CLI::Validator standardInputOrAbsolutePath(
      [&absolutePath](std::string& text) { return text == "-" ? std::string() : absolutePath(text); }, "",
      "- or absolute path");

  CLI::App app{"The host side of the SkiffwiseSync exchange", "skiffwise-host"};
  app.require_subcommand(1);

  CheckOptions check;
  auto* checkCommand =
      app.add_subcommand("check", "Say whether the extension shows a menu for a snapshot, and why");
  checkCommand->add_option("--home", check.home, "Home directory whose exchange directory is meant")
      ->transform(absolutePath);
  checkCommand->add_option("file", check.file, "Snapshot file (default: the exchange directory's)")
      ->transform(absolutePath);

  PublishOptions publish;
  publish.depth = skiffwise::kMaxSnapshotDepth;
  auto* publishCommand =
      app.add_subcommand("publish", "Check a snapshot and install it atomically as the snapshot file");
  publishCommand->add_option("--home", publish.home, "Home directory whose exchange directory is meant")
      ->transform(absolutePath);
  auto* fileOption =
      publishCommand->add_option("file", publish.file, "Snapshot document, or - for standard input")
          ->transform(standardInputOrAbsolutePath);
  auto* treeOption =
      publishCommand->add_option("--tree", publish.tree, "Make the snapshot from this folder's subfolders")
          ->transform(absolutePath);
  publishCommand->add_option("--depth", publish.depth, "Levels of folders to take")
      ->check(CLI::Range(std::size_t{1}, skiffwise::kMaxSnapshotDepth))
      ->needs(treeOption)
      ->capture_default_str();
  fileOption->excludes(treeOption);

  TakeOptions take;
  auto* takeCommand = app.add_subcommand("take", "Print and remove the waiting requests, oldest first");
  takeCommand->add_option("--home", take.home, "Home directory whose exchange directory is meant")
      ->transform(absolutePath);
  auto* watchFlag = takeCommand->add_flag("--watch", take.watch,
                                          "Go on taking requests as they arrive, until SIGINT or SIGTERM");
#if defined(SKIFFWISE_BUS_NAME)
  takeCommand
      ->add_option("--bus-name", take.busName,
                   "Own NAME on the session bus while watching, so that the bus counts the host as running")
      ->needs(watchFlag);
#else
  static_cast<void>(watchFlag);
#endif

  DoctorOptions doctor;
  auto* doctorCommand =
      app.add_subcommand("doctor", "Say why the Skiffwise entry does not show up, and how to mend it");
  doctorCommand->add_option("--home", doctor.home, "Home directory whose exchange directory is meant")
      ->transform(absolutePath);
  // As the system's tools and log name it: absolute, without a final "/".
  doctorCommand->add_option("--bundle", doctor.bundle, "Extension bundle (default: the one in /Applications)")
      ->transform(absolutePath);
  doctorCommand->add_flag("--fix", doctor.fix,
                          "Register or enable the extension where that is what is missing");
#if !defined(__APPLE__)
  doctorCommand->add_option("--nautilus-extensions", doctor.nautilusExtensions,
                            "Nautilus's extension folder, where one module must register the menu");
#endif

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    std::cerr << skiffwise::printableText(error.what()) << "\n" << app.help();
    return kBadArguments;
  }

  if (checkCommand->parsed()) return runCheck(check);
  if (publishCommand->parsed()) {
    if (!publish.file && !publish.tree) {
      std::cerr << "publish takes FILE, - or --tree DIR\n" << publishCommand->help();
      return kBadArguments;
    }
    return runPublish(publish);
  }
  if (doctorCommand->parsed()) return runDoctor(doctor);
  return runTake(take);
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe shows as a failed write, which the commands report.
  std::signal(SIGPIPE, SIG_IGN);
  // So does a file-size limit, rather than end the process with nothing
  // said and a temporary file left.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "skiffwise-host: not enough memory\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "skiffwise-host: " << skiffwise::printableText(error.what()) << "\n";
    return 1;
  }
}
