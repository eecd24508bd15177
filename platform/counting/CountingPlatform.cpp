/*
 * Builds menu trees that leave nothing behind but call counts and depths. Each menu and item
 * refers back to the platform that made it and adds to that platform's counts. Depth travels
 * upward, from a submenu to the item it is attached to and from that item to the menu it is added
 * to, and each is destroyed once its depth has been taken.
 */
#include "platform/counting/CountingPlatform.h"

#include <algorithm>

namespace skiffwise {

class CountingMenu;

class CountingItem final : public MenuItem {
 public:
  explicit CountingItem(CountingPlatform& owner) : owner_(owner) {}

  void setImage(const std::shared_ptr<const Image>&) override { ++owner_.counts.calls; }
  void setAction(Action) override { ++owner_.counts.calls; }
  void setTargetToExtension() override { ++owner_.counts.calls; }
  void setTag(std::int64_t value) override {
    ++owner_.counts.calls;
    ++owner_.counts.tags;
    tag_ = value;
  }
  // Defined after CountingMenu, since it reads a field of that class, which is still incomplete
  // here.
  void setSubmenu(std::unique_ptr<Menu> submenu) override;
  std::int64_t tag() const override { return tag_; }

  std::size_t levels = 0;

 private:
  CountingPlatform& owner_;
  std::int64_t tag_ = 0;
};

class CountingMenu final : public Menu {
 public:
  explicit CountingMenu(CountingPlatform& owner) : owner_(owner) {}

  void addItem(std::unique_ptr<MenuItem> item) override {
    ++owner_.counts.calls;
    // A plain item has 0 levels and gives 1; an item over a one-level submenu gives 2, and the
    // deepest branch wins. The cast needs an item made by a CountingPlatform.
    levels = std::max(levels, 1 + static_cast<const CountingItem&>(*item).levels);
  }

  std::size_t levels = 0;

 private:
  CountingPlatform& owner_;
};

void CountingItem::setSubmenu(std::unique_ptr<Menu> submenu) {
  ++owner_.counts.calls;
  levels = static_cast<const CountingMenu&>(*submenu).levels;
}

std::size_t CountingPlatform::levels(const Menu& menu) {
  return static_cast<const CountingMenu&>(menu).levels;
}

std::unique_ptr<Menu> CountingPlatform::makeMenu(std::string_view) {
  ++counts.calls;
  ++counts.menus;
  return std::make_unique<CountingMenu>(*this);
}

std::unique_ptr<MenuItem> CountingPlatform::makeItem(std::string_view, Action, std::string_view) {
  ++counts.calls;
  ++counts.items;
  return std::make_unique<CountingItem>(*this);
}

// Going through makeItem makes a separator count as one item and one call.
std::unique_ptr<MenuItem> CountingPlatform::makeSeparatorItem() { return makeItem({}, Action::none, {}); }

}  // namespace skiffwise
