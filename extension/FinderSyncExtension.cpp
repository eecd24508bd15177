/*
 * Builds the contextual menu of destinations from the snapshot file, read afresh for each such
 * menu. menu() empties the destination table, then menuItem() walks the node tree and, for each
 * node, stores its path and puts the resulting tag on an item that can be chosen.
 * destinationChosen() later looks the path up by that tag, so the table must stay in step with the
 * menu last built.
 */
#include "extension/FinderSyncExtension.h"

#include <variant>

#include "exchange/ExchangeDirectory.h"
#include "exchange/SnapshotFile.h"
#include "extension/ExchangeDirectoryUnderRealHome.h"

namespace skiffwise {

namespace {

constexpr std::uint64_t kContextualMenuForItems = 0;
constexpr std::string_view kMenuTitle = "Skiffwise";
constexpr std::string_view kEntrySymbol = "arrowtriangle.down.square";

}  // namespace

SkiffwiseSyncExtension::SkiffwiseSyncExtension(Platform& platform, FileSystem& files, RandomSource& random)
    : platform_(platform), files_(files), random_(random) {
  platform_.setDirectoryURLs({FileURL::fromPath("/", true)});
}

std::unique_ptr<Menu> SkiffwiseSyncExtension::menu(std::uint64_t kind) {
  if (kind != kContextualMenuForItems) return nullptr;
  auto read = readSnapshotFile(files_, supportDir() + std::string(kSnapshotFileName));
  auto* snapshot = std::get_if<Snapshot>(&read);
  if (snapshot == nullptr) return nullptr;

  // The returns above leave the table as it was, so a menu handed out earlier keeps its tags. Each
  // node under the roots adds its path once, leaf or not.
  destinations.startOver(snapshot->nodes().size(), snapshot->pathBytes());
  // Should building fail half-way (out of memory), no tag of any menu may
  // reach a table that matches no menu.
  struct ClearUnlessBuilt {
    DestinationTable& table;
    bool built = false;
    ~ClearUnlessBuilt() {
      if (!built) table.clear();
    }
  } guard{destinations};

  auto destinationMenu = platform_.makeMenu(kMenuTitle);
  for (const SnapshotNode& root : snapshot->roots()) destinationMenu->addItem(menuItem(root));

  auto entry = platform_.makeItem(kMenuTitle, Action::none, "");
  entry->setImage(platform_.systemSymbolImage(kEntrySymbol));
  entry->setSubmenu(std::move(destinationMenu));

  auto returned = platform_.makeMenu("");
  returned->addItem(std::move(entry));
  // Nothing after this can throw, so the guard keeps the table only for a finished menu.
  guard.built = true;
  return returned;
}

// Recursion is bounded: the reader refuses documents nested deeper than 255
// levels of nodes.
std::unique_ptr<MenuItem> SkiffwiseSyncExtension::menuItem(const SnapshotNode& node) {
  auto item = platform_.makeItem(node.name, Action::none, "");
  item->setImage(platform_.folderIcon());
  if (node.children.empty()) {
    item->setAction(Action::destinationChosen);
    item->setTargetToExtension();
    item->setTag(static_cast<std::int64_t>(destinations.add(node.path)));
    return item;
  }

  auto submenu = platform_.makeMenu(node.name);
  // The item that opens the submenu has no action, so the folder itself is offered as the
  // submenu's first entry. Tags run parent first: a first root with two leaf children gets 0, and
  // they get 1 and 2.
  auto own = platform_.makeItem(node.name, Action::destinationChosen, "");
  own->setImage(platform_.folderIcon());
  own->setTargetToExtension();
  own->setTag(static_cast<std::int64_t>(destinations.add(node.path)));
  submenu->addItem(std::move(own));
  submenu->addItem(platform_.makeSeparatorItem());
  for (const SnapshotNode& child : node.children) submenu->addItem(menuItem(child));
  item->setSubmenu(std::move(submenu));
  return item;
}

std::string SkiffwiseSyncExtension::supportDir() { return exchangeDirectoryUnderRealHome(platform_); }

}  // namespace skiffwise
