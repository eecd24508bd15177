// The module's entry: the three functions that Nautilus looks up, and the
// menu provider, which makes one extension object for every menu it builds.
#include "platform/nautilus/NautilusExtension.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "exchange/ExchangeDirectory.h"
#include "exchange/HostBundleIdentifier.h"
#include "extension/ExchangeDirectoryUnderRealHome.h"
#include "extension/FinderSyncExtension.h"
#include "platform/nautilus/MenuProviderTypeName.h"
#include "platform/nautilus/NautilusMenus.h"
#include "platform/nautilus/NautilusPlatform.h"
#include "platform/posix/PosixFileSystem.h"

namespace skiffwise::nautilus {
namespace {

// One menu's extension object. Its items hold it, so a choice from any
// menu still open goes to the destinations that this menu showed, however
// many menus were built after it.
class BuiltMenu final : public ChoiceTarget {
 public:
  explicit BuiltMenu(std::vector<FileURL> selection)
      : platform_(this, std::move(selection), kHostBundleIdentifier), extension_(platform_, files_, files_) {}

  // The top items, each with its own reference; none when there is no menu.
  GList* takeItems() {
    const auto returned = extension_.menu(0);
    return returned != nullptr ? static_cast<NautilusMenuAdapter&>(*returned).takeItems() : nullptr;
  }

  void choose(std::int64_t tag) noexcept override {
    try {
      extension_.destinationChosen(ChosenItem(tag));
    } catch (...) {
      // Out of memory: the choice is lost, Nautilus goes on.
    }
  }

 private:
  ~BuiltMenu() override = default;

  NautilusPlatform platform_;
  PosixFileSystem files_;
  SkiffwiseSyncExtension extension_;
};

// The path of a selected item, or none when it has no local path or the
// path is not UTF-8: no request could name it.
std::optional<std::string> localPath(NautilusFileInfo* info) {
  GFile* location = nautilus_file_info_get_location(info);
  if (location == nullptr) return std::nullopt;
  char* path = g_file_get_path(location);
  g_object_unref(location);
  std::optional<std::string> result;
  if (path != nullptr && g_utf8_validate(path, -1, nullptr)) result = path;
  g_free(path);
  return result;
}

GList* fileItems(NautilusMenuProvider* /*provider*/, GList* files) {
  try {
    std::vector<FileURL> selection;
    for (GList* each = files; each != nullptr; each = each->next) {
      auto path = localPath(NAUTILUS_FILE_INFO(each->data));
      if (!path) return nullptr;
      selection.push_back(FileURL::fromPath(*path, false));
    }
    if (selection.empty()) return nullptr;
    struct Hold {
      BuiltMenu* menu;
      ~Hold() { menu->release(); }
    } hold{new BuiltMenu(std::move(selection))};
    return hold.menu->takeItems();
  } catch (...) {
    return nullptr;
  }
}

// The exchange directory's snapshot file, as the extension resolves it.
std::string snapshotPath() {
  NautilusPlatform resolving(nullptr, {}, kHostBundleIdentifier);
  return exchangeDirectoryUnderRealHome(resolving) + std::string(kSnapshotFileName);
}

struct SkiffwiseMenuProvider {
  GObject parent;
  GFileMonitor* snapshotMonitor;
};

struct SkiffwiseMenuProviderClass {
  GObjectClass parent;
};

GType providerType = 0;
gpointer providerParentClass = nullptr;

// A published snapshot changes the menu of every selection.
void snapshotChanged(GFileMonitor* /*monitor*/, GFile* /*file*/, GFile* /*other*/,
                     GFileMonitorEvent /*event*/, gpointer provider) {
  nautilus_menu_provider_emit_items_updated_signal(NAUTILUS_MENU_PROVIDER(provider));
}

void initProvider(GTypeInstance* instance, gpointer /*klass*/) {
  auto* provider = reinterpret_cast<SkiffwiseMenuProvider*>(instance);
  try {
    GFile* snapshot = g_file_new_for_path(snapshotPath().c_str());
    provider->snapshotMonitor = g_file_monitor_file(snapshot, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    g_object_unref(snapshot);
  } catch (...) {
    // Without a watch a republish shows once the selection changes.
  }
  if (provider->snapshotMonitor != nullptr) {
    g_signal_connect(provider->snapshotMonitor, "changed", G_CALLBACK(snapshotChanged), provider);
  }
}

void disposeProvider(GObject* object) {
  auto* provider = reinterpret_cast<SkiffwiseMenuProvider*>(object);
  if (provider->snapshotMonitor != nullptr) {
    g_signal_handlers_disconnect_by_data(provider->snapshotMonitor, provider);
    g_file_monitor_cancel(provider->snapshotMonitor);
    g_clear_object(&provider->snapshotMonitor);
  }
  G_OBJECT_CLASS(providerParentClass)->dispose(object);
}

void initProviderClass(gpointer klass, gpointer /*data*/) {
  providerParentClass = g_type_class_peek_parent(klass);
  G_OBJECT_CLASS(klass)->dispose = disposeProvider;
}

// No get_background_items: the menu is for selected items only.
void initMenuProvider(gpointer iface, gpointer /*data*/) {
  static_cast<NautilusMenuProviderInterface*>(iface)->get_file_items = fileItems;
}

void registerProviderType(GTypeModule* module) {
  const GTypeInfo info{
      sizeof(SkiffwiseMenuProviderClass), nullptr, nullptr,      initProviderClass, nullptr, nullptr,
      sizeof(SkiffwiseMenuProvider),      0,       initProvider, nullptr,
  };
  providerType = g_type_module_register_type(module, G_TYPE_OBJECT,
                                             std::string(kMenuProviderTypeName).c_str(), &info, GTypeFlags{});
  const GInterfaceInfo menuProvider{initMenuProvider, nullptr, nullptr};
  g_type_module_add_interface(module, providerType, NAUTILUS_TYPE_MENU_PROVIDER, &menuProvider);
}

}  // namespace
}  // namespace skiffwise::nautilus

extern "C" {

void nautilus_module_initialize(GTypeModule* module) {
  skiffwise::nautilus::registerMenuItemType(module);
  skiffwise::nautilus::registerProviderType(module);
}

void nautilus_module_shutdown() {}

void nautilus_module_list_types(const GType** types, int* count) {
  static GType listed[1];
  listed[0] = skiffwise::nautilus::providerType;
  *types = listed;
  *count = 1;
}
}
