#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "exchange/Snapshot.h"
#include "platform/Platform.h"

namespace skiffwise {

// The principal object's logic: the platform's principal class owns one and
// forwards its calls here, one at a time.
class SkiffwiseSyncExtension {
 public:
  // init: registers the whole file system with the Finder Sync controller.
  explicit SkiffwiseSyncExtension(Platform& platform);

  // menuForMenuKind: the contextual menu for selected items (kind 0), or none.
  std::unique_ptr<Menu> menu(std::uint64_t kind);

  // The action of every selectable item.
  void destinationChosen(const MenuItem& sender);

 private:
  std::optional<Snapshot> readSnapshotFile();
  std::unique_ptr<MenuItem> menuItem(SnapshotNode& node);
  std::shared_ptr<const Image> folderIcon();
  std::string supportDir();
  void launchHostIfNeeded();

  Platform& platform_;
  std::vector<std::string> destinations;
};

}  // namespace skiffwise
