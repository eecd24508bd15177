#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <string>

#include "exchange/ExchangeDirectory.h"
#include "extension/FinderSyncExtension.h"
#include "extension/HostBundleIdentifier.h"
#include "extension/ExchangeDirectoryUnderRealHome.h"
#include "platform/posix/PosixFileSystem.h"
#include "tools/finder/Commands.h"
#include "tools/finder/Numbers.h"
#include "tools/finder/StandInSetup.h"

namespace skiffwise::finder {

namespace {

std::vector<FileURL> selectionOf(const std::vector<std::string>& paths) {
  std::vector<FileURL> urls;
  for (const std::string& given : paths) {
    const std::string path = absolutePath(given);
    struct stat status {};
    const bool isDirectory = stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    urls.push_back(FileURL::fromPath(path, isDirectory));
  }
  return urls;
}

std::set<std::string> filesIn(const std::string& folder) {
  std::set<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    files.insert(entry.path().string());
  }
  return files;
}

void listSelectable(const StandInMenu& menu, const std::string& place) {
  for (const auto& item : menu.items) {
    const std::string here = place.empty() ? item->title : place + " > " + item->title;
    if (item->submenu) listSelectable(*item->submenu, here);
    if (item->action == Action::destinationChosen && item->tagValue) {
      std::cerr << "  " << *item->tagValue << "  " << here << "\n";
    }
  }
}

std::optional<std::int64_t> askForTag(const Menu* menu) {
  if (menu != nullptr) listSelectable(static_cast<const StandInMenu&>(*menu), "");
  std::string line;
  while (true) {
    std::cerr << "tag? " << std::flush;
    if (!std::getline(std::cin, line)) return std::nullopt;
    if (const auto tag = parseSigned64(line)) return tag;
    std::cerr << "not a signed 64-bit number\n";
  }
}

}  // namespace

int runChoose(const ChooseOptions& options) {
  if (!options.tag && !isatty(STDIN_FILENO)) {
    std::cerr << "--tag is needed when standard input is not a terminal\n";
    return kBadArguments;
  }
  StandInPlatform platform;
  configureHome(platform, options.home);
  if (options.hostRunning) platform.runningApplications[std::string(kHostBundleIdentifier)] = 1;
  if (options.bundle) platform.bundleURL = FileURL::fromPath(absolutePath(*options.bundle), true);
  platform.selection = selectionOf(options.paths);
  const std::string folder = exchangeDirectoryUnderRealHome(platform) + std::string(kRequestsFolderName);
  const auto before = filesIn(folder);

  try {
    PosixFileSystem files;
    SkiffwiseSyncExtension extension(platform, files);
    const auto menu = extension.menu(0);
    const auto tag = options.tag ? options.tag : askForTag(menu.get());
    if (!tag) return 1;
    StandInMenuItem sender;
    sender.setTag(*tag);
    extension.destinationChosen(sender);
  } catch (...) {
    // As on the platform side: a failed dispatch ends silently.
  }

  for (const std::string& line : platform.logLines) std::cerr << line << "\n";
  for (const std::string& file : filesIn(folder)) {
    if (!before.contains(file)) std::cout << "request " << file << "\n";
  }
  for (const auto& request : platform.openRequests) {
    std::cout << "open " << request.application.text() << " activates=" << (request.activates ? "YES" : "NO")
              << "\n";
  }
  return 0;
}

}  // namespace skiffwise::finder
