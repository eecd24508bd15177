#include "platform/macos/MacMenu.h"

#import "platform/macos/DestinationChoosing.h"

namespace skiffwise {

SEL selectorFor(Action action) {
  switch (action) {
    case Action::none:
      return nullptr;
    case Action::destinationChosen:
      return @selector(destinationChosen:);
  }
  return nullptr;
}

void MacMenu::addItem(std::unique_ptr<MenuItem> item) {
  [menu_ addItem:static_cast<const MacMenuItem&>(*item).nsItem()];
}

void MacMenuItem::setImage(const std::shared_ptr<const Image>& image) {
  item_.image = image ? static_cast<const MacImage&>(*image).nsImage() : nil;
}

void MacMenuItem::setAction(Action action) { item_.action = selectorFor(action); }

void MacMenuItem::setTargetToExtension() { item_.target = target_; }

void MacMenuItem::setTag(std::int64_t tag) { item_.tag = tag; }

void MacMenuItem::setSubmenu(std::unique_ptr<Menu> submenu) {
  item_.submenu = static_cast<const MacMenu&>(*submenu).nsMenu();
}

std::int64_t MacMenuItem::tag() const { return item_.tag; }

}  // namespace skiffwise
