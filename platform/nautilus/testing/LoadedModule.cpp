/*
 * Loads the extension module through a GTypeModule, as Nautilus does, and reads and activates the
 * menu items it returns. providerType gives the type that the module registers, and fileInfoFor
 * makes the selected files to pass to it. The MenuItems methods then go down the item tree by
 * drawn label. Lists taken from menus or copied here hold a reference on each item, so they are
 * released with g_list_free_full.
 */
#include "platform/nautilus/testing/LoadedModule.h"

#include <gmodule.h>

#include <algorithm>

#include "platform/nautilus/NautilusMenus.h"

namespace skiffwise::nautilus {

namespace {

// The parent struct must come first, since GObject and these functions cast the same pointer to
// either type. g_object_new zero-fills the rest.
struct TestModule {
  GTypeModule parent;
  const char* path;
  GModule* library;
  // Stays 0, which is no valid type, unless the module lists exactly one.
  GType provider;
};

struct TestModuleClass {
  GTypeModuleClass parent;
};

using Initialize = void (*)(GTypeModule*);
using ListTypes = void (*)(const GType**, int*);
using Shutdown = void (*)();

gboolean loadModule(GTypeModule* typeModule) {
  auto* module = reinterpret_cast<TestModule*>(typeModule);
  module->library =
      g_module_open(module->path, static_cast<GModuleFlags>(G_MODULE_BIND_LAZY | G_MODULE_BIND_LOCAL));
  if (module->library == nullptr) return FALSE;
  gpointer initialize = nullptr;
  gpointer listTypes = nullptr;
  gpointer shutdown = nullptr;
  if (!g_module_symbol(module->library, "nautilus_module_initialize", &initialize) ||
      !g_module_symbol(module->library, "nautilus_module_list_types", &listTypes) ||
      !g_module_symbol(module->library, "nautilus_module_shutdown", &shutdown)) {
    return FALSE;
  }
  // Initializing comes before listing: the module registers its types here, against this
  // GTypeModule, and they have no GType to list until then.
  reinterpret_cast<Initialize>(initialize)(typeModule);
  const GType* types = nullptr;
  int count = 0;
  reinterpret_cast<ListTypes>(listTypes)(&types, &count);
  if (count == 1) module->provider = types[0];
  return TRUE;
}

// Nautilus never unloads a module in use, nor does this process.
void unloadModule(GTypeModule* /*typeModule*/) {}

void initModuleClass(gpointer klass, gpointer /*data*/) {
  G_TYPE_MODULE_CLASS(klass)->load = loadModule;
  G_TYPE_MODULE_CLASS(klass)->unload = unloadModule;
}

GType registerModuleType() {
  const GTypeInfo info{sizeof(TestModuleClass), nullptr, nullptr, initModuleClass, nullptr, nullptr,
                       sizeof(TestModule),      0,       nullptr, nullptr};
  return g_type_register_static(G_TYPE_TYPE_MODULE, "SkiffwiseTestModule", &info, GTypeFlags{});
}

struct TestFileInfo {
  GObject parent;
  // A reference that fileInfoFor takes and finalizeFileInfo drops.
  GFile* location;
};

struct TestFileInfoClass {
  GObjectClass parent;
};

GType testFileInfoType();
gpointer fileInfoParentClass = nullptr;

GFile* locationOf(NautilusFileInfo* info) {
  // The caller of get_location owns what it gets, so it needs a reference of its own; without one,
  // its unref would take the object's.
  return G_FILE(g_object_ref(reinterpret_cast<TestFileInfo*>(info)->location));
}

char* uriOf(NautilusFileInfo* info) {
  return g_file_get_uri(reinterpret_cast<TestFileInfo*>(info)->location);
}

void finalizeFileInfo(GObject* object) {
  g_object_unref(reinterpret_cast<TestFileInfo*>(object)->location);
  // GObject's own finalizer must still run, after this class has let go of its field.
  G_OBJECT_CLASS(fileInfoParentClass)->finalize(object);
}

void initFileInfoClass(gpointer klass, gpointer /*data*/) {
  fileInfoParentClass = g_type_class_peek_parent(klass);
  G_OBJECT_CLASS(klass)->finalize = finalizeFileInfo;
}

void initFileInfoInterface(gpointer iface, gpointer /*data*/) {
  auto* fileInfo = static_cast<NautilusFileInfoInterface*>(iface);
  fileInfo->get_location = locationOf;
  fileInfo->get_uri = uriOf;
}

GType testFileInfoType() {
  // A type name can be registered only once per process, so the static makes later calls reuse the
  // first result.
  static const GType type = [] {
    const GTypeInfo info{sizeof(TestFileInfoClass),
                         nullptr,
                         nullptr,
                         initFileInfoClass,
                         nullptr,
                         nullptr,
                         sizeof(TestFileInfo),
                         0,
                         nullptr,
                         nullptr};
    const GType registered =
        g_type_register_static(G_TYPE_OBJECT, "SkiffwiseTestFileInfo", &info, GTypeFlags{});
    const GInterfaceInfo fileInfo{initFileInfoInterface, nullptr, nullptr};
    g_type_add_interface_static(registered, NAUTILUS_TYPE_FILE_INFO, &fileInfo);
    return registered;
  }();
  return type;
}

std::string rawLabelOf(NautilusMenuItem* item) {
  char* label = nullptr;
  g_object_get(item, "label", &label, nullptr);
  std::string text = label != nullptr ? label : "";
  g_free(label);
  return text;
}

// The label as it is drawn: without U+2061 to U+2064, which draw nothing.
std::string labelOf(NautilusMenuItem* item) {
  const std::string raw = rawLabelOf(item);
  std::string label;
  for (std::size_t at = 0; at < raw.size(); ++at) {
    // U+2061 to U+2064 are the bytes E2 81 A1 to E2 81 A4. In "A", E2 81 A2, "B" the match at 1
    // moves at to 3 and the loop's step to 4, the "B". An ellipsis, E2 80 A6, fails the two-byte
    // test and is kept.
    if (raw.compare(at, 2, "\xe2\x81") == 0 && at + 2 < raw.size() && raw[at + 2] >= '\xa1' &&
        raw[at + 2] <= '\xa4') {
      at += 2;
      continue;
    }
    label += raw[at];
  }
  return label;
}

// The first match wins, and the result is borrowed: it lives only as long as the list's reference.
NautilusMenuItem* itemLabelled(GList* items, const std::string& label) {
  for (GList* each = items; each != nullptr; each = each->next) {
    auto* item = NAUTILUS_MENU_ITEM(each->data);
    if (labelOf(item) == label) return item;
  }
  return nullptr;
}

// The submenu's items, each with a reference of its own.
GList* submenuItems(NautilusMenuItem* item) {
  NautilusMenu* menu = nullptr;
  g_object_get(item, "menu", &menu, nullptr);
  if (menu == nullptr) return nullptr;
  GList* items = nautilus_menu_get_items(menu);
  g_object_unref(menu);
  return items;
}

// Gives g_list_copy_deep a reference for each element, so that a copy is freed just like a list
// from submenuItems.
gpointer referenced(gconstpointer object, gpointer /*data*/) {
  return g_object_ref(const_cast<gpointer>(object));
}

GList* copyOf(GList* items) { return g_list_copy_deep(items, referenced, nullptr); }

// Visits every item under items, and every submenu, depth first.
template <typename Visit>
void walk(GList* items, const Visit& visit) {
  for (GList* each = items; each != nullptr; each = each->next) {
    auto* item = NAUTILUS_MENU_ITEM(each->data);
    NautilusMenu* menu = nullptr;
    g_object_get(item, "menu", &menu, nullptr);
    // Runs before the menu's reference is dropped; menu is null for an item without a submenu.
    visit(item, menu);
    if (menu == nullptr) continue;
    GList* under = nautilus_menu_get_items(menu);
    g_object_unref(menu);
    walk(under, visit);
    g_list_free_full(under, g_object_unref);
  }
}

}  // namespace

GType LoadedModule::providerType(const char* path) {
  // Runs once per process: the first call's path decides, later paths are ignored, and a failed
  // load keeps giving 0. The use count is never given back, so the module stays loaded.
  static const GType provider = [path] {
    auto* made = static_cast<TestModule*>(g_object_new(registerModuleType(), nullptr));
    made->path = path;
    g_type_module_set_name(G_TYPE_MODULE(made), path);
    return g_type_module_use(G_TYPE_MODULE(made)) ? made->provider : GType{0};
  }();
  return provider;
}

NautilusFileInfo* fileInfoFor(GFile* location) {
  auto* info = static_cast<TestFileInfo*>(g_object_new(testFileInfoType(), nullptr));
  info->location = G_FILE(g_object_ref(location));
  return NAUTILUS_FILE_INFO(info);
}

// Returns a new reference that the caller drops, or null when a label is missing or the path is
// empty. For {"A", "B"} it finds "A" in the top level, replaces level with the items of its
// submenu, and finds "B" there.
NautilusMenuItem* MenuItems::find(const std::vector<std::string>& labelPath) const {
  GList* level = copyOf(items_);
  NautilusMenuItem* found = nullptr;
  for (std::size_t at = 0; at < labelPath.size(); ++at) {
    NautilusMenuItem* item = itemLabelled(level, labelPath[at]);
    if (item == nullptr) break;
    if (at + 1 == labelPath.size()) {
      found = NAUTILUS_MENU_ITEM(g_object_ref(item));
      break;
    }
    // Taken before level is freed, because item is only borrowed from level. Without a submenu
    // next is null, and the next label is not found.
    GList* next = submenuItems(item);
    g_list_free_full(level, g_object_unref);
    level = next;
  }
  g_list_free_full(level, g_object_unref);
  return found;
}

std::vector<std::string> MenuItems::labelsUnder(const std::vector<std::string>& labelPath) const {
  GList* level = nullptr;
  // find gives null for an empty path, so the top level is handled here.
  if (labelPath.empty()) {
    level = copyOf(items_);
  } else if (NautilusMenuItem* item = find(labelPath)) {
    level = submenuItems(item);
    g_object_unref(item);
  }
  std::vector<std::string> labels;
  for (GList* each = level; each != nullptr; each = each->next)
    labels.push_back(labelOf(NAUTILUS_MENU_ITEM(each->data)));
  g_list_free_full(level, g_object_unref);
  return labels;
}

std::vector<std::string> MenuItems::pageLabels() const {
  std::vector<std::string> labels;
  walk(items_, [&](NautilusMenuItem* item, NautilusMenu* menu) {
    // The raw label keeps the invisible page marks, so that pages drawn with one title can still
    // be told apart.
    if (menu != nullptr) labels.push_back(rawLabelOf(item));
  });
  return labels;
}

// The pointers are borrowed and hold nothing alive. Items share their menu's state, so it is added
// once: three choosing items without submenus give four objects.
std::vector<GObject*> MenuItems::objects() const {
  std::vector<GObject*> found;
  walk(items_, [&](NautilusMenuItem* item, NautilusMenu* menu) {
    found.push_back(G_OBJECT(item));
    if (menu != nullptr) found.push_back(G_OBJECT(menu));
    if (auto* state = static_cast<GObject*>(g_object_get_data(G_OBJECT(item), kMenuStateKey));
        state != nullptr && std::find(found.begin(), found.end(), state) == found.end()) {
      found.push_back(state);
    }
  });
  return found;
}

std::size_t MenuItems::count() const {
  std::size_t items = 0;
  walk(items_, [&](NautilusMenuItem*, NautilusMenu*) { ++items; });
  return items;
}

MenuItems MenuItems::only(const std::vector<std::string>& labelPath) const {
  NautilusMenuItem* item = find(labelPath);
  // The reference from find passes into the new list, so it is not dropped here.
  return MenuItems(item != nullptr ? g_list_append(nullptr, item) : nullptr);
}

bool MenuItems::activate(const std::vector<std::string>& labelPath) const {
  NautilusMenuItem* item = find(labelPath);
  if (item == nullptr) return false;
  // The reference from find keeps the item alive while its handler runs. True afterwards means
  // only that the item was found, even if it chooses nothing.
  nautilus_menu_item_activate(item);
  g_object_unref(item);
  return true;
}

}  // namespace skiffwise::nautilus
