#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace skiffwise {

class Image {
 public:
  virtual ~Image() = default;
};

class Menu;

// The selector that every selectable item sends.
enum class Action { none, destinationChosen };

class MenuItem {
 public:
  virtual ~MenuItem() = default;
  virtual void setImage(std::shared_ptr<const Image> image) = 0;
  virtual void setAction(Action action) = 0;
  // The target is always the principal object that owns the extension.
  virtual void setTargetToExtension() = 0;
  virtual void setTag(std::int64_t tag) = 0;
  virtual void setSubmenu(std::unique_ptr<Menu> submenu) = 0;
  virtual std::int64_t tag() const = 0;
};

class Menu {
 public:
  virtual ~Menu() = default;
  virtual void addItem(std::unique_ptr<MenuItem> item) = 0;
};

}  // namespace skiffwise
