#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/nautilus/NautilusExtension.h"

namespace skiffwise::nautilus {

// The module at path, loaded once per process as Nautilus loads it: a
// GTypeModule that opens the file and calls its three entry points.
class LoadedModule {
 public:
  // The menu provider type that the module lists; 0 when it cannot be
  // loaded or lists no one type. Every call must name the same path.
  static GType providerType(const char* path);
};

// A NautilusFileInfo of our own for a location, as Nautilus hands files over.
[[nodiscard]] NautilusFileInfo* fileInfoFor(GFile* location);

// The items that get_file_items gave, walked by label.
class MenuItems {
 public:
  explicit MenuItems(GList* items) : items_(items) {}
  MenuItems(MenuItems&& other) noexcept : items_(other.items_) { other.items_ = nullptr; }
  MenuItems(const MenuItems&) = delete;
  MenuItems& operator=(const MenuItems&) = delete;
  ~MenuItems() {
    if (items_ != nullptr) nautilus_menu_item_list_free(items_);
  }

  [[nodiscard]] bool empty() const { return items_ == nullptr; }
  // The labels of the items at the end of labelPath (every label but the
  // last opening a submenu), as Nautilus holds them.
  [[nodiscard]] std::vector<std::string> labelsUnder(const std::vector<std::string>& labelPath) const;
  // The labels of every item that opens a submenu, as GTK names its page.
  [[nodiscard]] std::vector<std::string> pageLabels() const;
  // Every item and submenu, and the state every item that chooses holds,
  // each once, without a reference.
  [[nodiscard]] std::vector<GObject*> objects() const;
  // How many items there are, submenus' included.
  [[nodiscard]] std::size_t count() const;
  // The item at the end of labelPath alone, as a Nautilus action keeps it.
  [[nodiscard]] MenuItems only(const std::vector<std::string>& labelPath) const;
  // Activates the item at the end of labelPath; false if there is none.
  bool activate(const std::vector<std::string>& labelPath) const;

 private:
  [[nodiscard]] NautilusMenuItem* find(const std::vector<std::string>& labelPath) const;
  GList* items_;
};

}  // namespace skiffwise::nautilus
