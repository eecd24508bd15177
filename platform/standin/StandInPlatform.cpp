#include "platform/standin/StandInPlatform.h"

#include <new>
#include <string>

#include "platform/posix/RealUserDatabase.h"

namespace skiffwise {

void StandInMenuItem::setSubmenu(std::unique_ptr<Menu> menu) {
  submenu.reset(static_cast<StandInMenu*>(menu.release()));
}

void StandInMenu::addItem(std::unique_ptr<MenuItem> item) {
  items.emplace_back(static_cast<StandInMenuItem*>(item.release()));
}

std::unique_ptr<Menu> StandInPlatform::makeMenu(std::string_view title) {
  auto menu = std::make_unique<StandInMenu>();
  menu->title = title;
  return menu;
}

std::unique_ptr<MenuItem> StandInPlatform::makeItem(std::string_view title, Action action,
                                                    std::string_view keyEquivalent) {
  // At 2, two items are made and the third call throws. The decrement then wraps the unsigned zero
  // to its largest value, so later calls succeed again. Separators are not counted.
  if (itemsBeforeAllocationFailure && (*itemsBeforeAllocationFailure)-- == 0) throw std::bad_alloc();
  auto item = std::make_unique<StandInMenuItem>();
  item->title = title;
  item->action = action;
  item->keyEquivalent = keyEquivalent;
  return item;
}

std::unique_ptr<MenuItem> StandInPlatform::makeSeparatorItem() {
  auto item = std::make_unique<StandInMenuItem>();
  item->separator = true;
  return item;
}

std::shared_ptr<const Image> StandInPlatform::systemSymbolImage(std::string_view name) {
  if (!symbolImagesAvailable) return nullptr;
  return std::make_shared<StandInImage>("symbol:" + std::string(name));
}

const std::shared_ptr<const Image>& StandInPlatform::folderIcon() {
  // Made on first use and kept, so folderIconsMade stays at 1 however often the icon is asked for.
  if (!folderIcon_) {
    folderIcon_ = std::make_shared<StandInImage>("folder");
    ++folderIconsMade;
  }
  return folderIcon_;
}

std::optional<UserDatabaseEntry> StandInPlatform::userDatabaseEntry() {
  ++userDatabaseLookups;
  switch (userDatabase) {
    case UserDatabase::real:
      return lookUpRealUser();
    case UserDatabase::entryWithHome:
      return UserDatabaseEntry{userDatabaseHome};
    case UserDatabase::entryWithoutHome:
      return UserDatabaseEntry{};
    case UserDatabase::noEntry:
      return std::nullopt;
  }
  return std::nullopt;
}

std::size_t StandInPlatform::runningApplicationCount(std::string_view bundleIdentifier) {
  const auto found = runningApplications.find(bundleIdentifier);
  return found == runningApplications.end() ? 0 : found->second;
}

void StandInPlatform::openApplication(const FileURL& application, bool activates,
                                      std::function<void()> completionHandler) {
  // The handler is not called here; only whether one was given is kept.
  openRequests.push_back({application, activates, static_cast<bool>(completionHandler)});
}

}  // namespace skiffwise
