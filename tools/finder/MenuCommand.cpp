#include <iostream>
#include <new>

#include "exchange/PrintableText.h"
#include "exchange/SnapshotFile.h"
#include "extension/FinderSyncExtension.h"
#include "platform/counting/CountingPlatform.h"
#include "tools/finder/Commands.h"
#include "tools/finder/MenuPrinting.h"
#include "tools/finder/RecordingFileSystem.h"
#include "tools/finder/StandInSetup.h"
#include "tools/support/StandardOutput.h"

namespace skiffwise::finder {

namespace {

// Why the request gave no menu, from what it read.
std::string reasonForNoMenu(const MenuOptions& options, const RecordingFileSystem& files) {
  if (options.kind != 0) return "menu kind " + std::to_string(options.kind) + " is not served";
  if (!files.lastRead) return "the snapshot file was not read";
  const auto verdict = snapshotFromFile(files.lastRead->outcome(), files.lastRead->path);
  if (const auto* noMenu = std::get_if<NoMenu>(&verdict)) return noMenu->reason();
  return "the menu could not be built";
}

}  // namespace

int runMenu(const MenuOptions& options) {
  StandInPlatform standIn;
  configureHome(standIn, options.home);
  CountingPlatform counting(standIn);
  Platform& platform = options.count ? static_cast<Platform&>(counting) : standIn;
  RecordingFileSystem files;
  std::unique_ptr<Menu> menu;
  try {
    SkiffwiseSyncExtension extension(platform, files, files);
    menu = extension.menu(options.kind);
  } catch (const std::bad_alloc&) {
    // As on the platform side: a failure gives no menu.
  }
  if (!menu) {
    std::cerr << "no menu: " << printableText(reasonForNoMenu(options, files)) << "\n";
    return 1;
  }
  if (options.count) {
    // Below the returned menu and its entry item lies the destination
    // menu, whose levels are the levels of nodes.
    return writeToStandardOutput(std::to_string(counting.counts.items) + " items, " +
                                 std::to_string(counting.counts.tags) + " destinations, depth " +
                                 std::to_string(CountingPlatform::levels(*menu) - 1) + "\n")
               ? 0
               : 1;
  }
  const auto& shown = static_cast<const StandInMenu&>(*menu);
  return writeToStandardOutput(options.json ? menuAsJson(shown) : menuAsTree(shown)) ? 0 : 1;
}

}  // namespace skiffwise::finder
