#include <iostream>

#include "extension/FinderSyncExtension.h"
#include "platform/posix/PosixFileSystem.h"
#include "tools/finder/Commands.h"
#include "tools/finder/MenuPrinting.h"
#include "tools/finder/StandInSetup.h"

namespace skiffwise::finder {

int runMenu(const MenuOptions& options) {
  StandInPlatform platform;
  configureHome(platform, options.home);
  std::unique_ptr<Menu> menu;
  try {
    PosixFileSystem files;
    SkiffwiseSyncExtension extension(platform, files);
    menu = extension.menu(options.kind);
  } catch (...) {
    // As on the platform side: a failure gives no menu.
  }
  if (!menu) return 1;
  const auto& shown = static_cast<const StandInMenu&>(*menu);
  std::cout << (options.json ? menuAsJson(shown) : menuAsTree(shown));
  return 0;
}

}  // namespace skiffwise::finder
