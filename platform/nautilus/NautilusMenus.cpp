#include "platform/nautilus/NautilusMenus.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "exchange/PrintableText.h"
#include "platform/nautilus/MenuBudget.h"
#include "platform/nautilus/MenuLabel.h"

// The item's choice lives in the item itself, so that a menu of many
// items connects no handler; an item that chooses holds its menu's state
// as its data under kMenuStateKey.
struct SkiffwiseMenuItem {
  NautilusMenuItem parent;
  std::int64_t tag;
};

struct SkiffwiseMenuItemClass {
  NautilusMenuItemClass parent;
};

namespace {

G_DEFINE_DYNAMIC_TYPE(SkiffwiseMenuItem, skiffwise_menu_item, NAUTILUS_TYPE_MENU_ITEM)

void skiffwise_menu_item_init(SkiffwiseMenuItem* /*item*/) {}

constexpr const char* kTargetKey = "skiffwise-choice-target";

void activateItem(NautilusMenuItem* menuItem) {
  auto* state =
      static_cast<GObject*>(g_object_get_data(G_OBJECT(menuItem), skiffwise::nautilus::kMenuStateKey));
  if (state == nullptr) return;
  static_cast<skiffwise::nautilus::ChoiceTarget*>(g_object_get_data(state, kTargetKey))
      ->choose(reinterpret_cast<SkiffwiseMenuItem*>(menuItem)->tag);
}

void skiffwise_menu_item_class_init(SkiffwiseMenuItemClass* klass) {
  NAUTILUS_MENU_ITEM_CLASS(klass)->activate = activateItem;
}

void skiffwise_menu_item_class_finalize(SkiffwiseMenuItemClass* /*klass*/) {}

}  // namespace

namespace skiffwise::nautilus {

namespace {

void noteFreed(gpointer flag, GObject* /*item*/) { *static_cast<bool*>(flag) = true; }

// Whether a freed NautilusMenu keeps the reference it took on each item,
// as libnautilus-extension 43 does: learned once, from the library itself.
bool menusKeepItemReferences() {
  static const bool keeps = [] {
    NautilusMenu* menu = nautilus_menu_new();
    NautilusMenuItem* probe = nautilus_menu_item_new("SkiffwiseSync-probe", "", nullptr, nullptr);
    bool freed = false;
    g_object_weak_ref(G_OBJECT(probe), noteFreed, &freed);
    nautilus_menu_append_item(menu, probe);
    g_object_unref(probe);
    g_object_unref(menu);
    if (freed) return false;
    g_object_weak_unref(G_OBJECT(probe), noteFreed, &freed);
    g_object_unref(probe);
    return true;
  }();
  return keeps;
}

// Drops the references that menu keeps on its items, as the item that
// holds it goes: Nautilus 43 takes a reference on each submenu that it
// never gives back, so the menu itself never goes, and it has no more use
// for the menu once the item is gone. The library's menu frees its list
// without reading it.
void dropKeptReferences(gpointer menu, GObject* /*holder*/) {
  GList* items = nautilus_menu_get_items(NAUTILUS_MENU(menu));
  for (GList* each = items; each != nullptr; each = each->next) {
    g_object_unref(each->data);
    g_object_unref(each->data);
  }
  g_list_free(items);
}

// Nautilus 43 makes an action of each item's name in each window and
// replaces the action of a name it had, under a menu still open too: a
// name that another destination had would send that menu's choice there.
// So each destination shown has a name of its own for the process's life,
// the same in every menu, so that Nautilus holds no more actions than
// destinations shown; the items that choose nothing share one.
std::unordered_map<std::string, std::uint64_t>& destinationNames() {
  static std::unordered_map<std::string, std::uint64_t> names;
  return names;
}

constexpr std::string_view kNamePrefix = "SkiffwiseSync-";

std::string nameFor(std::string_view destination) {
  auto& names = destinationNames();
  const auto [at, added] = names.try_emplace(std::string(destination), names.size());
  return std::string(kNamePrefix) + std::to_string(at->second);
}

SkiffwiseMenuItem* newItem(const std::string& label, const std::string& tip, const std::string& name) {
  return static_cast<SkiffwiseMenuItem*>(g_object_new(skiffwise_menu_item_get_type(), "name", name.c_str(),
                                                      "label", label.c_str(), "tip", tip.c_str(), nullptr));
}

// An item that chooses nothing.
SkiffwiseMenuItem* newItem(const std::string& label, const std::string& tip) {
  return newItem(label, tip, std::string(kNamePrefix) + "none");
}

void giveSubmenu(SkiffwiseMenuItem* item, NautilusMenu* submenu) {
  nautilus_menu_item_set_submenu(&item->parent, submenu);
  if (menusKeepItemReferences()) g_object_weak_ref(G_OBJECT(item), dropKeptReferences, submenu);
  g_object_unref(submenu);
}

void adopt(NautilusMenu* menu, SkiffwiseMenuItem* item) {
  nautilus_menu_append_item(menu, &item->parent);
  g_object_unref(item);
}

std::size_t entriesOf(const NautilusMenuAdapter& menu) {
  return static_cast<std::size_t>(std::count_if(menu.items().begin(), menu.items().end(),
                                                [](const auto& item) { return !item->separator(); }));
}

std::size_t destinationsOf(const NautilusItemAdapter& item) {
  return (item.chooses() ? 1 : 0) + (item.submenu() != nullptr ? item.submenu()->destinations() : 0);
}

// A menu of the tree, its Nautilus menu made, to be filled.
struct Pending {
  const NautilusMenuAdapter* shown;
  NautilusMenu* menu;
  // How many of its entries fit.
  std::size_t entries;
};

// The Nautilus items of one tree of destinations, level by level from the
// top: a level's branches open when all their entries fit what is left of
// the budget, and are otherwise items that choose the branch itself.
class Layout {
 public:
  Layout(GObject* state, const std::function<std::string_view(std::int64_t)>& destinationOf)
      : state_(state), destinationOf_(destinationOf) {}

  void fill(const NautilusMenuAdapter& top, NautilusMenu* menu) {
    const std::size_t shown = std::min(entriesOf(top), left_);
    left_ -= shown;
    std::size_t at = 0;
    for (const auto& item : top.items()) {
      if (!item->separator() && at++ >= shown) hidden_ += destinationsOf(*item);
    }
    std::vector<Pending> level{{&top, menu, shown}};
    while (!level.empty()) {
      std::size_t cost = 0;
      for (const Pending& each : level) {
        forEachEntry(each, [&](const NautilusItemAdapter& item) {
          if (item.submenu() != nullptr) cost += entriesOf(*item.submenu());
        });
      }
      const bool opens = cost <= left_;
      if (opens) left_ -= cost;
      std::vector<Pending> next;
      for (const Pending& each : level) fillOne(each, opens, next);
      level = std::move(next);
    }
    if (hidden_ > 0) {
      const std::string line =
          std::to_string(hidden_) + (hidden_ == 1 ? " destination" : " destinations") + " not shown";
      SkiffwiseMenuItem* item = newItem(line, line);
      g_object_set(item, "sensitive", FALSE, nullptr);
      adopt(menu, item);
    }
  }

  // A label that opens a page of its own.
  std::string pageLabel(std::string_view title) {
    std::string label = literalLabel(title);
    markPage(label, pages_++);
    return label;
  }

 private:
  template <typename Visit>
  static void forEachEntry(const Pending& pending, Visit visit) {
    std::size_t at = 0;
    for (const auto& item : pending.shown->items()) {
      if (item->separator()) continue;
      if (at++ == pending.entries) break;
      visit(*item);
    }
  }

  // An item that chooses what chosen does, or nothing.
  SkiffwiseMenuItem* choosing(const std::string& label, const std::string& tip,
                              const NautilusItemAdapter& chosen) {
    if (!chosen.chooses()) return newItem(label, tip);
    SkiffwiseMenuItem* item = newItem(label, tip, nameFor(destinationOf_(chosen.tag())));
    g_object_set_data_full(G_OBJECT(item), kMenuStateKey, g_object_ref(state_), g_object_unref);
    item->tag = chosen.tag();
    return item;
  }

  void fillOne(const Pending& pending, bool opens, std::vector<Pending>& next) {
    std::vector<std::pair<SkiffwiseMenuItem*, std::string>> made;
    made.reserve(pending.entries);
    forEachEntry(pending, [&](const NautilusItemAdapter& item) {
      const std::string tip = printableText(item.title());
      std::string shown = shownTitle(tip);
      const NautilusMenuAdapter* submenu = item.submenu();
      SkiffwiseMenuItem* entry = nullptr;
      if (submenu != nullptr && opens) {
        entry = newItem(pageLabel(shown), tip);
        NautilusMenu* opened = nautilus_menu_new();
        giveSubmenu(entry, opened);
        next.push_back({submenu, opened, entriesOf(*submenu)});
      } else if (submenu == nullptr || submenu->items().empty()) {
        entry = choosing(literalLabel(shown), tip, item);
      } else {
        const NautilusItemAdapter& own = *submenu->items().front();
        entry = choosing(literalLabel(shown), tip, own);
        hidden_ += submenu->destinations() - (own.chooses() ? 1 : 0);
      }
      made.emplace_back(entry, std::move(shown));
    });
    if (made.size() <= kNautilusMenuPartWidth) {
      for (auto& [item, shown] : made) adopt(pending.menu, item);
      return;
    }
    for (std::size_t first = 0; first < made.size(); first += kNautilusMenuPartWidth) {
      const std::size_t end = std::min(first + kNautilusMenuPartWidth, made.size());
      SkiffwiseMenuItem* part =
          newItem(pageLabel(made[first].second + " \u2013 " + made[end - 1].second), "");
      NautilusMenu* partMenu = nautilus_menu_new();
      for (std::size_t at = first; at < end; ++at) adopt(partMenu, made[at].first);
      giveSubmenu(part, partMenu);
      adopt(pending.menu, part);
    }
  }

  GObject* state_;
  const std::function<std::string_view(std::int64_t)>& destinationOf_;
  std::size_t left_ = kNautilusMenuBudget;
  std::size_t hidden_ = 0;
  std::size_t pages_ = 0;
};

static_assert(kNautilusMenuBudget <= kNautilusMenuPartWidth * kNautilusMenuPartWidth,
              "a level within the budget is never more than one level of parts");
static_assert(2 * kNautilusMenuBudget + 1 < kPagesNamed, "every page of one menu is named apart");

}  // namespace

void registerMenuItemType(GTypeModule* module) { skiffwise_menu_item_register_type(module); }

GObject* newMenuState(std::unique_ptr<ChoiceTarget> target) {
  auto* state = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  g_object_set_data_full(
      state, kTargetKey, target.release(), +[](gpointer held) { delete static_cast<ChoiceTarget*>(held); });
  return state;
}

NautilusMenuAdapter::~NautilusMenuAdapter() = default;

void NautilusMenuAdapter::addItem(std::unique_ptr<MenuItem> item) {
  auto added = std::unique_ptr<NautilusItemAdapter>(static_cast<NautilusItemAdapter*>(item.release()));
  if (added->separator()) {
    if (items_.size() == 1) items_.front()->relabel(kOwnItemLabel);
    return;
  }
  destinations_ += destinationsOf(*added);
  items_.push_back(std::move(added));
}

GList* NautilusMenuAdapter::takeItems(
    GObject* state, const std::function<std::string_view(std::int64_t)>& destinationOf) const {
  Layout layout(state, destinationOf);
  GList* top = nullptr;
  for (const auto& item : items_) {
    const std::string tip = printableText(item->title());
    if (item->submenu() == nullptr) {
      top = g_list_prepend(top, newItem(literalLabel(shownTitle(tip)), tip));
      continue;
    }
    SkiffwiseMenuItem* entry = newItem(layout.pageLabel(shownTitle(tip)), tip);
    NautilusMenu* menu = nautilus_menu_new();
    layout.fill(*item->submenu(), menu);
    giveSubmenu(entry, menu);
    top = g_list_prepend(top, entry);
  }
  return g_list_reverse(top);
}

NautilusItemAdapter::NautilusItemAdapter(std::string_view title) : title_(title), separator_(false) {}

void NautilusItemAdapter::setSubmenu(std::unique_ptr<Menu> submenu) {
  submenu_ = std::unique_ptr<NautilusMenuAdapter>(static_cast<NautilusMenuAdapter*>(submenu.release()));
}

}  // namespace skiffwise::nautilus
