#pragma once

#import <AppKit/AppKit.h>

#include "platform/Menu.h"

namespace skiffwise {

class MacImage final : public Image {
 public:
  explicit MacImage(NSImage* image) : image_(image) {}
  NSImage* nsImage() const { return image_; }

 private:
  NSImage* image_;
};

class MacMenu final : public Menu {
 public:
  explicit MacMenu(NSMenu* menu) : menu_(menu) {}
  void addItem(std::unique_ptr<MenuItem> item) override;
  NSMenu* nsMenu() const { return menu_; }

 private:
  NSMenu* menu_;
};

// Menus, items and images reaching these wrappers were all made by
// MacPlatform, so they are the Mac kinds.
class MacMenuItem final : public MenuItem {
 public:
  MacMenuItem(NSMenuItem* item, id target) : item_(item), target_(target) {}
  void setImage(const std::shared_ptr<const Image>& image) override;
  void setAction(Action action) override;
  void setTargetToExtension() override;
  void setTag(std::int64_t tag) override;
  void setSubmenu(std::unique_ptr<Menu> submenu) override;
  std::int64_t tag() const override;
  NSMenuItem* nsItem() const { return item_; }

 private:
  NSMenuItem* item_;
  // The principal object, the only target an item ever gets.
  __weak id target_;
};

SEL selectorFor(Action action);

}  // namespace skiffwise
