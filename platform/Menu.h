#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace skiffwise {

// An image that the platform made; shared by every item that shows it.
class Image {
 public:
  virtual ~Image() = default;
};

class Menu;

// The selector that every selectable item sends.
enum class Action { none, destinationChosen };

// A menu item that the platform made. Every value set is kept by the item;
// none of these fails.
class MenuItem {
 public:
  virtual ~MenuItem() = default;
  // image may be null: the item then shows none. The item holds the image
  // from now on, but an item need not take a count of its own: the items
  // of one menu tree may share one hold.
  virtual void setImage(const std::shared_ptr<const Image>& image) = 0;
  virtual void setAction(Action action) = 0;
  // The target is always the principal object that owns the extension.
  virtual void setTargetToExtension() = 0;
  virtual void setTag(std::int64_t tag) = 0;
  // The item holds the submenu from now on.
  virtual void setSubmenu(std::unique_ptr<Menu> submenu) = 0;
  // The tag last set, 0 when none was.
  [[nodiscard]] virtual std::int64_t tag() const = 0;
};

// A menu that the platform made; it holds its items and shows them in the
// order they were added.
class Menu {
 public:
  virtual ~Menu() = default;
  virtual void addItem(std::unique_ptr<MenuItem> item) = 0;
};

}  // namespace skiffwise
