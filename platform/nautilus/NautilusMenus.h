#pragma once

#include "platform/nautilus/NautilusExtension.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/Menu.h"
#include "platform/nautilus/ChoiceTarget.h"

namespace skiffwise::nautilus {

// The label of a branch's own item: Nautilus draws neither separators nor
// icons, and the submenu's header already names the branch.
inline constexpr std::string_view kOwnItemLabel = "This Folder";

// Registers the item type, a NautilusMenuItem that calls its menu's
// ChoiceTarget when activated, with the module that Nautilus loaded.
void registerMenuItemType(GTypeModule* module);

// A NautilusMenu being built; once built, Nautilus holds its items.
class NautilusMenuAdapter final : public Menu {
 public:
  NautilusMenuAdapter();
  NautilusMenuAdapter(const NautilusMenuAdapter&) = delete;
  NautilusMenuAdapter& operator=(const NautilusMenuAdapter&) = delete;
  ~NautilusMenuAdapter() override;

  // A separator, which Nautilus cannot show, relabels the menu's only item
  // before it: the core puts one after a branch's own item alone.
  void addItem(std::unique_ptr<MenuItem> item) override;

  [[nodiscard]] NautilusMenu* menu() const { return menu_; }
  // The menu's items, each with a reference of its own, as get_file_items
  // hands them over.
  [[nodiscard]] GList* takeItems() const { return nautilus_menu_get_items(menu_); }

 private:
  NautilusMenu* menu_;
  NautilusMenuItem* last_ = nullptr;
  std::size_t count_ = 0;
};

// One item of a menu being built, or a separator (no Nautilus item).
class NautilusItemAdapter final : public MenuItem {
 public:
  // A new item named name, labelled title taken literally, whose activation
  // goes to target (none when null); or a separator.
  NautilusItemAdapter(std::string_view name, std::string_view title, ChoiceTarget* target);
  NautilusItemAdapter();
  NautilusItemAdapter(const NautilusItemAdapter&) = delete;
  NautilusItemAdapter& operator=(const NautilusItemAdapter&) = delete;
  ~NautilusItemAdapter() override;

  // Nautilus 43 draws no icons in its menus.
  void setImage(const std::shared_ptr<const Image>& /*image*/) override {}
  void setAction(Action action) override;
  void setTargetToExtension() override;
  void setTag(std::int64_t tag) override;
  void setSubmenu(std::unique_ptr<Menu> submenu) override;
  [[nodiscard]] std::int64_t tag() const override { return tag_; }

  // The Nautilus item, null for a separator.
  [[nodiscard]] NautilusMenuItem* item() const;

 private:
  struct SkiffwiseMenuItem* item_ = nullptr;
  ChoiceTarget* target_ = nullptr;
  std::int64_t tag_ = 0;
};

// The sender that a chosen item hands the extension object: its tag alone.
class ChosenItem final : public MenuItem {
 public:
  explicit ChosenItem(std::int64_t tag) : tag_(tag) {}
  void setImage(const std::shared_ptr<const Image>& /*image*/) override {}
  void setAction(Action /*action*/) override {}
  void setTargetToExtension() override {}
  void setTag(std::int64_t tag) override { tag_ = tag; }
  void setSubmenu(std::unique_ptr<Menu> /*submenu*/) override {}
  [[nodiscard]] std::int64_t tag() const override { return tag_; }

 private:
  std::int64_t tag_;
};

}  // namespace skiffwise::nautilus
