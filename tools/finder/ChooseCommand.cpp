#include <sys/stat.h>

#include <algorithm>
#include <iostream>
#include <new>
#include <string>

#include "exchange/HostBundleIdentifier.h"
#include "exchange/PrintableText.h"
#include "extension/FinderSyncExtension.h"
#include "tools/finder/Commands.h"
#include "tools/finder/MenuPrinting.h"
#include "tools/finder/Numbers.h"
#include "tools/finder/RecordingFileSystem.h"
#include "tools/finder/StandInSetup.h"
#include "tools/support/StandardOutput.h"

namespace skiffwise::finder {

namespace {

// stat follows symbolic links, so a link to a folder counts as a directory. A path that cannot be
// examined stays in the selection as a non-directory.
std::vector<FileURL> selectionOf(const std::vector<std::string>& paths) {
  std::vector<FileURL> urls;
  for (const std::string& path : paths) {
    struct stat status {};
    const bool isDirectory = stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    urls.push_back(FileURL::fromPath(path, isDirectory));
  }
  return urls;
}

// Walks the submenus depth first, with place holding the titles above, as in "Outer > Inner". Only
// items that would act as a destination and have a tag are printed.
void listSelectable(const StandInMenu& menu, const std::string& place) {
  for (const auto& item : menu.items) {
    std::string here = place;
    if (!here.empty()) here += " > ";
    here += printableText(item->title);
    if (item->submenu) listSelectable(*item->submenu, here);
    if (item->action == Action::destinationChosen && item->tagValue) {
      std::cerr << "  " << *item->tagValue << "  " << here << "\n";
    }
  }
}

// Asks again after text that is no number, and returns nothing at end of input. The cast relies on
// the menu coming from StandInPlatform.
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
  StandInPlatform platform;
  configureHome(platform, options.home);
  if (options.hostRunning) platform.runningApplications[std::string(kHostBundleIdentifier)] = 1;
  if (options.bundle) platform.bundleURL = FileURL::fromPath(*options.bundle, true);
  platform.selection = selectionOf(options.paths);

  RecordingFileSystem files;
  try {
    SkiffwiseSyncExtension extension(platform, files, files);
    // The menu is requested even when --tag was given; the option replaces only the question.
    const auto menu = extension.menu(0);
    const auto tag = options.tag ? options.tag : askForTag(menu.get());
    if (!tag) return 1;
    // A fresh item carrying nothing but the tag, so a tag that no menu item has can be sent too.
    const auto sender = platform.makeItem("", Action::none, "");
    sender->setTag(*tag);
    extension.destinationChosen(*sender);
  } catch (const std::bad_alloc&) {
    // As on the platform side: a failed dispatch ends silently.
  }

  for (const std::string& line : platform.logLines) std::cerr << printableText(line) << "\n";
  // The extension logs nothing when a path has no text to encode.
  const bool unencodable = std::any_of(platform.selection->begin(), platform.selection->end(),
                                       [](const FileURL& url) { return !url.path(); });
  if (unencodable && platform.logLines.empty() && files.written.empty()) {
    std::cerr << "no request: a selected path is not UTF-8\n";
  }
  std::string report;
  for (const std::string& file : files.written) report += "request " + printableText(file) + "\n";
  for (const auto& request : platform.openRequests) {
    report += "open " + printableText(request.application.text()) +
              " activates=" + (request.activates ? "YES" : "NO") +
              (request.completionHandler ? " with completion handler" : "") + "\n";
  }
  if (!writeToStandardOutput(report)) return 1;
  // Only a written file counts as success: an open request alone still gives 1.
  return files.written.empty() ? 1 : 0;
}

}  // namespace skiffwise::finder
