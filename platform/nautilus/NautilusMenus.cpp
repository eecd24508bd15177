/*
 * Turns menu-building calls into Nautilus objects and routes an activation back to the menu's
 * ChoiceTarget. The adapters serve the building; action, tag and target are written into the
 * Nautilus item itself, which outlives its adapter through the reference its menu takes.
 * Activation reads them from there, and finalizing the item gives up its hold on the target. The
 * item type has to be registered before the first item is made.
 */
#include "platform/nautilus/NautilusMenus.h"

#include <string>

#include "platform/nautilus/MenuLabel.h"

namespace skiffwise::nautilus {

// The item's choice lives in the item itself, so that a menu of many
// items connects no handler and allocates nothing beyond the items.
struct SkiffwiseMenuItem {
  // Must stay first: GObject treats a pointer to the item and one to its parent part as the same
  // address.
  NautilusMenuItem parent;
  // Held; null until the item is given its target.
  ChoiceTarget* target;
  std::int64_t tag;
  // GObject zeroes new instances, so an item starts with no target and chooses nothing until
  // setAction says otherwise.
  bool chooses;
};

struct SkiffwiseMenuItemClass {
  NautilusMenuItemClass parent;
};

namespace {

GType menuItemType = 0;
gpointer menuItemParentClass = nullptr;

SkiffwiseMenuItem* asSkiffwiseItem(gpointer instance) { return static_cast<SkiffwiseMenuItem*>(instance); }

void activateItem(NautilusMenuItem* menuItem) {
  const SkiffwiseMenuItem* item = asSkiffwiseItem(menuItem);
  if (item->chooses && item->target != nullptr) item->target->choose(item->tag);
}

void finalizeItem(GObject* object) {
  SkiffwiseMenuItem* item = asSkiffwiseItem(object);
  // The hold goes first, while the item's own fields are still valid; the parent class then tears
  // down its part.
  if (item->target != nullptr) item->target->release();
  G_OBJECT_CLASS(menuItemParentClass)->finalize(object);
}

void initItemClass(gpointer klass, gpointer /*data*/) {
  menuItemParentClass = g_type_class_peek_parent(klass);
  G_OBJECT_CLASS(klass)->finalize = finalizeItem;
  NAUTILUS_MENU_ITEM_CLASS(klass)->activate = activateItem;
}

}  // namespace

void registerMenuItemType(GTypeModule* module) {
  const GTypeInfo info{
      sizeof(SkiffwiseMenuItemClass), nullptr, nullptr, initItemClass, nullptr, nullptr,
      sizeof(SkiffwiseMenuItem),      0,       nullptr, nullptr,
  };
  menuItemType =
      g_type_module_register_type(module, NAUTILUS_TYPE_MENU_ITEM, "SkiffwiseMenuItem", &info, GTypeFlags{});
}

NautilusMenuAdapter::NautilusMenuAdapter() : menu_(nautilus_menu_new()) {}

NautilusMenuAdapter::~NautilusMenuAdapter() { g_object_unref(menu_); }

void NautilusMenuAdapter::addItem(std::unique_ptr<MenuItem> item) {
  NautilusMenuItem* added = static_cast<NautilusItemAdapter&>(*item).item();
  if (added == nullptr) {
    // After a single item the separator renames it; after none, or two and more, it leaves no
    // trace.
    if (count_ == 1) g_object_set(last_, "label", std::string(kOwnItemLabel).c_str(), nullptr);
    return;
  }
  // The menu takes its own reference, which keeps last_ valid after the adapter, destroyed with
  // this call, drops its own.
  nautilus_menu_append_item(menu_, added);
  last_ = added;
  ++count_;
}

// The target is only remembered here; the item holds it once setTargetToExtension is called. The
// temporary strings last until g_object_new has returned.
NautilusItemAdapter::NautilusItemAdapter(std::string_view name, std::string_view title, ChoiceTarget* target)
    : item_(asSkiffwiseItem(g_object_new(menuItemType, "name", std::string(name).c_str(), "label",
                                         literalLabel(title).c_str(), nullptr))),
      target_(target) {}

NautilusItemAdapter::NautilusItemAdapter() = default;

NautilusItemAdapter::~NautilusItemAdapter() {
  if (item_ != nullptr) g_object_unref(item_);
}

void NautilusItemAdapter::setAction(Action action) {
  if (item_ != nullptr) item_->chooses = action == Action::destinationChosen;
}

void NautilusItemAdapter::setTargetToExtension() {
  // A second call stops here, so an item never takes more than the one hold that finalizeItem
  // releases.
  if (item_ == nullptr || target_ == nullptr || item_->target != nullptr) return;
  item_->target = target_;
  target_->hold();
}

void NautilusItemAdapter::setTag(std::int64_t tag) {
  // Kept in the adapter as well, so tag() also answers for a separator.
  tag_ = tag;
  if (item_ != nullptr) item_->tag = tag;
}

void NautilusItemAdapter::setSubmenu(std::unique_ptr<Menu> submenu) {
  if (item_ != nullptr) {
    // The item takes its own reference to the submenu, whose adapter drops the first one on
    // return.
    nautilus_menu_item_set_submenu(&item_->parent, static_cast<NautilusMenuAdapter&>(*submenu).menu());
  }
}

NautilusMenuItem* NautilusItemAdapter::item() const { return item_ != nullptr ? &item_->parent : nullptr; }

}  // namespace skiffwise::nautilus
