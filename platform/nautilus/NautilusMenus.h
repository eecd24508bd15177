#pragma once

#include "platform/nautilus/NautilusExtension.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Menu.h"
#include "platform/nautilus/ChoiceTarget.h"

namespace skiffwise::nautilus {

// The label of a branch's own item: Nautilus draws neither separators nor
// icons, and the submenu's header already names the branch.
inline constexpr std::string_view kOwnItemLabel = "This Folder";

// Registers the item type, a NautilusMenuItem that calls its menu's
// ChoiceTarget when activated, with the module that Nautilus loaded.
void registerMenuItemType(GTypeModule* module);

// The object that owns one menu's target: each item that chooses holds a
// reference on it as its data under this key, so the target goes with the
// last of them.
inline constexpr const char* kMenuStateKey = "skiffwise-menu-state";
[[nodiscard]] GObject* newMenuState(std::unique_ptr<ChoiceTarget> target);

class NautilusItemAdapter;

// A menu as the extension builds it, kept as plain data: Nautilus items
// are made only for what is shown, once the whole tree is known.
class NautilusMenuAdapter final : public Menu {
 public:
  NautilusMenuAdapter() = default;
  NautilusMenuAdapter(const NautilusMenuAdapter&) = delete;
  NautilusMenuAdapter& operator=(const NautilusMenuAdapter&) = delete;
  ~NautilusMenuAdapter() override;

  // A separator, which Nautilus cannot show, relabels the menu's only item
  // before it: the core puts one after a branch's own item alone.
  void addItem(std::unique_ptr<MenuItem> item) override;

  // The Nautilus items of this menu, each with a reference of its own, as
  // get_file_items hands them over: within the budget of items, their
  // choices going to the target of state, a newMenuState(), each item
  // named after the destination that destinationOf gives for its tag.
  [[nodiscard]] GList* takeItems(GObject* state,
                                 const std::function<std::string_view(std::int64_t)>& destinationOf) const;

  [[nodiscard]] const std::vector<std::unique_ptr<NautilusItemAdapter>>& items() const { return items_; }
  // The destinations of the items and their submenus.
  [[nodiscard]] std::size_t destinations() const { return destinations_; }

 private:
  std::vector<std::unique_ptr<NautilusItemAdapter>> items_;
  std::size_t destinations_ = 0;
};

// One item of a menu being built, or a separator.
class NautilusItemAdapter final : public MenuItem {
 public:
  // A new item titled title, or a separator.
  explicit NautilusItemAdapter(std::string_view title);
  NautilusItemAdapter() = default;

  // Nautilus 43 draws no icons in its menus.
  void setImage(const std::shared_ptr<const Image>& /*image*/) override {}
  void setAction(Action action) override { chooses_ = action == Action::destinationChosen; }
  void setTargetToExtension() override { targeted_ = true; }
  void setTag(std::int64_t tag) override { tag_ = tag; }
  void setSubmenu(std::unique_ptr<Menu> submenu) override;
  [[nodiscard]] std::int64_t tag() const override { return tag_; }

  [[nodiscard]] bool separator() const { return separator_; }
  [[nodiscard]] const std::string& title() const { return title_; }
  void relabel(std::string_view title) { title_ = title; }
  [[nodiscard]] bool chooses() const { return chooses_ && targeted_; }
  [[nodiscard]] const NautilusMenuAdapter* submenu() const { return submenu_.get(); }

 private:
  std::string title_;
  bool separator_ = true;
  bool chooses_ = false;
  bool targeted_ = false;
  std::int64_t tag_ = 0;
  std::unique_ptr<NautilusMenuAdapter> submenu_;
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
