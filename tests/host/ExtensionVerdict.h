#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "extension/FinderSyncExtension.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/standin/StandInPlatform.h"

namespace skiffwise {

// The destination menu's shape: its tags, and the deepest level of nodes.
struct MenuShape {
  std::size_t destinations = 0;
  std::size_t depth = 0;
  friend bool operator==(const MenuShape&, const MenuShape&) = default;
};

// A node's submenu starts with the node's own item and a separator.
inline void measure(const StandInMenu& menu, std::size_t firstNode, std::size_t level, MenuShape& shape) {
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    const auto& item = *menu.items[i];
    if (item.tagValue) ++shape.destinations;
    if (i < firstNode) continue;
    shape.depth = std::max(shape.depth, level);
    if (item.submenu) measure(*item.submenu, 2, level + 1, shape);
  }
}

// What the real extension object shows for a menu request under home: the
// shape of its destination menu, or none.
inline std::optional<MenuShape> extensionMenu(const std::string& home) {
  StandInPlatform platform;
  platform.userDatabase = StandInPlatform::UserDatabase::entryWithHome;
  platform.userDatabaseHome = home;
  PosixFileSystem files;
  SkiffwiseSyncExtension extension(platform, files, files);
  const auto menu = extension.menu(0);
  if (!menu) return std::nullopt;
  MenuShape shape;
  measure(*static_cast<const StandInMenu&>(*menu).items.at(0)->submenu, 0, 1, shape);
  return shape;
}

}  // namespace skiffwise
