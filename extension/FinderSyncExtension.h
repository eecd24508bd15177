#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "exchange/FileSystem.h"
#include "exchange/RandomSource.h"
#include "exchange/Snapshot.h"
#include "extension/DestinationTable.h"
#include "platform/Platform.h"

namespace skiffwise {

// The principal object's logic: the platform's principal class owns one and
// forwards its calls here, one at a time.
class SkiffwiseSyncExtension {
 public:
  // init: registers the whole file system with the Finder Sync controller.
  // All three must outlive the extension.
  SkiffwiseSyncExtension(Platform& platform, FileSystem& files, RandomSource& random);

  // menuForMenuKind: the contextual menu for selected items (kind 0), owned
  // by the caller, or none. Throws only std::bad_alloc, which the principal
  // class catches; the table then matches no menu and every tag is out of
  // range.
  [[nodiscard]] std::unique_ptr<Menu> menu(std::uint64_t kind);

  // The action of every selectable item. Never fails outward but for
  // std::bad_alloc.
  void destinationChosen(const MenuItem& sender);

  // The path that an item of the last menu with tag chooses; empty for a
  // tag that stands for none.
  [[nodiscard]] std::string_view destinationOf(std::int64_t tag) const {
    if (tag < 0 || static_cast<std::uint64_t>(tag) >= destinations.size()) return {};
    return destinations.at(static_cast<std::size_t>(tag));
  }

 private:
  std::unique_ptr<MenuItem> menuItem(const SnapshotNode& node);
  // The exchange directory's path, worked out afresh at every call.
  std::string supportDir();
  void launchHostIfNeeded();

  Platform& platform_;
  FileSystem& files_;
  RandomSource& random_;
  DestinationTable destinations;
};

}  // namespace skiffwise
