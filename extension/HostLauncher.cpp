/*
 * Opens the application that embeds the extension, without activating it, unless an instance
 * already runs.
 */
#include "exchange/HostBundleIdentifier.h"
#include "extension/FinderSyncExtension.h"

namespace skiffwise {

void SkiffwiseSyncExtension::launchHostIfNeeded() {
  if (platform_.runningApplicationCount(kHostBundleIdentifier) > 0) return;
  // The extension lies in Host.app/Contents/PlugIns/.
  const FileURL host = platform_.mainBundleURL()
                           .deletingLastPathComponent()
                           .deletingLastPathComponent()
                           .deletingLastPathComponent();
  // Three components off Host.app/Contents/PlugIns/X.appex leave Host.app; with an empty handler,
  // the outcome goes unreported here.
  platform_.openApplication(host, /*activates=*/false, /*completionHandler=*/{});
}

}  // namespace skiffwise
