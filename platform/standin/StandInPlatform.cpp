#include "platform/standin/StandInPlatform.h"

#include <new>
#include <stdexcept>
#include <string>

#include "platform/posix/RealUserDatabase.h"

namespace skiffwise {

void StandInMenuItem::setImage(const std::shared_ptr<const Image>& value) {
  image = value ? arena_.hold(value) : nullptr;
}

void StandInMenuItem::setSubmenu(std::unique_ptr<Menu> menu) {
  submenu = static_cast<StandInMenu*>(menu.release());
  arena_.release();
}

void StandInMenuItem::operator delete(StandInMenuItem* item, std::destroying_delete_t) {
  StandInArena& arena = item->arena_;
  item->~StandInMenuItem();
  arena.release();
}

void StandInMenu::addItem(std::unique_ptr<MenuItem> item) {
  auto* added = static_cast<StandInMenuItem*>(item.release());
  (items.last_ == nullptr ? items.first_ : items.last_->next_) = added;
  items.last_ = added;
  ++items.size_;
  arena_.release();
}

void StandInMenu::operator delete(StandInMenu* menu, std::destroying_delete_t) {
  StandInArena& arena = menu->arena_;
  menu->~StandInMenu();
  arena.release();
}

StandInMenuItem* StandInMenu::Items::at(std::size_t index) const {
  if (index >= size_) throw std::out_of_range("no menu item " + std::to_string(index));
  StandInMenuItem* item = first_;
  while (index-- > 0) item = item->next_;
  return item;
}

StandInPlatform::~StandInPlatform() {
  if (arena_ != nullptr) arena_->detach();
}

StandInArena& StandInPlatform::arena() {
  if (arena_ == nullptr) arena_ = new StandInArena(arena_);
  return *arena_;
}

std::unique_ptr<Menu> StandInPlatform::makeMenu(std::string_view title) {
  StandInArena& from = arena();
  std::unique_ptr<StandInMenu> menu(new (from.allocate(sizeof(StandInMenu), alignof(StandInMenu)))
                                        StandInMenu(from));
  from.take();
  menu->title = from.copy(title);
  return menu;
}

std::unique_ptr<StandInMenuItem> StandInPlatform::placeItem() {
  StandInArena& from = arena();
  std::unique_ptr<StandInMenuItem> item(new (from.allocate(sizeof(StandInMenuItem), alignof(StandInMenuItem)))
                                            StandInMenuItem(from));
  from.take();
  return item;
}

std::unique_ptr<MenuItem> StandInPlatform::makeItem(std::string_view title, Action action,
                                                    std::string_view keyEquivalent) {
  if (itemsBeforeAllocationFailure && (*itemsBeforeAllocationFailure)-- == 0) throw std::bad_alloc();
  auto item = placeItem();
  item->title = item->arena_.copy(title);
  item->action = action;
  item->keyEquivalent = item->arena_.copy(keyEquivalent);
  return item;
}

std::unique_ptr<MenuItem> StandInPlatform::makeSeparatorItem() {
  auto item = placeItem();
  item->separator = true;
  return item;
}

std::shared_ptr<const Image> StandInPlatform::systemSymbolImage(std::string_view name) {
  if (!symbolImagesAvailable) return nullptr;
  return std::make_shared<StandInImage>("symbol:" + std::string(name));
}

const std::shared_ptr<const Image>& StandInPlatform::folderIcon() {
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
  openRequests.push_back({application, activates, static_cast<bool>(completionHandler)});
}

}  // namespace skiffwise
