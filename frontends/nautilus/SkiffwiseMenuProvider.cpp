// The module's entry: the three functions that Nautilus looks up, and the
// menu provider, which makes one extension object for every menu it builds.
#include "platform/nautilus/NautilusExtension.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "exchange/ExchangeDirectory.h"
#include "exchange/HostBundleIdentifier.h"
#include "extension/ExchangeDirectoryUnderRealHome.h"
#include "extension/FinderSyncExtension.h"
#include "platform/nautilus/NautilusMenus.h"
#include "platform/nautilus/NautilusPlatform.h"
#include "platform/posix/PosixFileSystem.h"

namespace skiffwise::nautilus {
namespace {

// One menu's extension object. A GObject owns it and its items hold that
// object, so a choice from any menu still open goes to the destinations
// that this menu showed, however many menus were built after it.
class BuiltMenu final : public ChoiceTarget {
 public:
  explicit BuiltMenu(std::vector<FileURL> selection)
      : platform_(std::move(selection), kHostBundleIdentifier), extension_(platform_, files_, files_) {}

  // The top items, each with its own reference, choosing through state,
  // which owns this object; none when there is no menu.
  GList* takeItems(GObject* state) {
    const auto returned = extension_.menu(0);
    if (returned == nullptr) return nullptr;
    return static_cast<NautilusMenuAdapter&>(*returned).takeItems(
        state, [this](std::int64_t tag) { return extension_.destinationOf(tag); });
  }

  void choose(std::int64_t tag) noexcept override {
    try {
      extension_.destinationChosen(ChosenItem(tag));
    } catch (...) {
      // Out of memory: the choice is lost, Nautilus goes on.
    }
  }

 private:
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
    auto owned = std::make_unique<BuiltMenu>(std::move(selection));
    BuiltMenu& built = *owned;
    struct State {
      GObject* object;
      ~State() { g_object_unref(object); }
    } state{newMenuState(std::move(owned))};
    return built.takeItems(state.object);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace
}  // namespace skiffwise::nautilus

// The provider watches the folder that holds the exchange directory, so
// that the directory's coming is seen at once, and the directory itself,
// for the snapshot: a published snapshot changes the menu of every
// selection.
struct SkiffwiseMenuProvider {
  GObject parent;
  GFile* exchange;
  GFile* snapshot;
  GFileMonitor* exchangeMonitor;
  GFileMonitor* holderMonitor;
};

struct SkiffwiseMenuProviderClass {
  GObjectClass parent;
};

namespace {

void skiffwise_menu_provider_menu_provider_init(NautilusMenuProviderInterface* iface);

G_DEFINE_DYNAMIC_TYPE_EXTENDED(SkiffwiseMenuProvider, skiffwise_menu_provider, G_TYPE_OBJECT, GTypeFlags{},
                               G_IMPLEMENT_INTERFACE_DYNAMIC(NAUTILUS_TYPE_MENU_PROVIDER,
                                                             skiffwise_menu_provider_menu_provider_init))

// No get_background_items: the menu is for selected items only.
void skiffwise_menu_provider_menu_provider_init(NautilusMenuProviderInterface* iface) {
  iface->get_file_items = skiffwise::nautilus::fileItems;
}

void itemsChanged(SkiffwiseMenuProvider* provider) {
  nautilus_menu_provider_emit_items_updated_signal(NAUTILUS_MENU_PROVIDER(provider));
}

void exchangeChanged(GFileMonitor* /*monitor*/, GFile* file, GFile* other, GFileMonitorEvent /*event*/,
                     gpointer data) {
  auto* provider = static_cast<SkiffwiseMenuProvider*>(data);
  if (g_file_equal(file, provider->snapshot) || (other != nullptr && g_file_equal(other, provider->snapshot)))
    itemsChanged(provider);
}

void stopWatching(GFileMonitor** monitor, gpointer provider) {
  if (*monitor == nullptr) return;
  g_signal_handlers_disconnect_by_data(*monitor, provider);
  g_file_monitor_cancel(*monitor);
  g_clear_object(monitor);
}

// Without a watch a republish shows once the selection changes.
GFileMonitor* watch(GFile* folder, GCallback changed, SkiffwiseMenuProvider* provider) {
  GFileMonitor* monitor = g_file_monitor_directory(folder, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
  if (monitor != nullptr) g_signal_connect(monitor, "changed", changed, provider);
  return monitor;
}

void watchExchange(SkiffwiseMenuProvider* provider) {
  stopWatching(&provider->exchangeMonitor, provider);
  provider->exchangeMonitor = watch(provider->exchange, G_CALLBACK(exchangeChanged), provider);
}

// The exchange directory made, moved in or gone: watched afresh, and its
// snapshot, if any, shown.
void holderChanged(GFileMonitor* /*monitor*/, GFile* file, GFile* other, GFileMonitorEvent /*event*/,
                   gpointer data) {
  auto* provider = static_cast<SkiffwiseMenuProvider*>(data);
  if (g_file_equal(file, provider->exchange) ||
      (other != nullptr && g_file_equal(other, provider->exchange))) {
    watchExchange(provider);
    itemsChanged(provider);
  }
}

void skiffwise_menu_provider_init(SkiffwiseMenuProvider* provider) {
  try {
    skiffwise::nautilus::NautilusPlatform resolving({}, skiffwise::kHostBundleIdentifier);
    const std::string exchange = skiffwise::exchangeDirectoryUnderRealHome(resolving);
    provider->exchange = g_file_new_for_path(exchange.c_str());
    provider->snapshot =
        g_file_get_child(provider->exchange, std::string(skiffwise::kSnapshotFileName).c_str());
  } catch (...) {
    return;
  }
  GFile* holder = g_file_get_parent(provider->exchange);
  if (holder != nullptr) {
    provider->holderMonitor = watch(holder, G_CALLBACK(holderChanged), provider);
    g_object_unref(holder);
  }
  watchExchange(provider);
}

void disposeProvider(GObject* object) {
  auto* provider = reinterpret_cast<SkiffwiseMenuProvider*>(object);
  stopWatching(&provider->holderMonitor, provider);
  stopWatching(&provider->exchangeMonitor, provider);
  g_clear_object(&provider->snapshot);
  g_clear_object(&provider->exchange);
  G_OBJECT_CLASS(skiffwise_menu_provider_parent_class)->dispose(object);
}

void skiffwise_menu_provider_class_init(SkiffwiseMenuProviderClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = disposeProvider;
}

void skiffwise_menu_provider_class_finalize(SkiffwiseMenuProviderClass* /*klass*/) {}

}  // namespace

extern "C" {

void nautilus_module_initialize(GTypeModule* module) {
  skiffwise::nautilus::registerMenuItemType(module);
  skiffwise_menu_provider_register_type(module);
}

void nautilus_module_shutdown() {}

void nautilus_module_list_types(const GType** types, int* count) {
  static GType listed[1];
  listed[0] = skiffwise_menu_provider_get_type();
  *types = listed;
  *count = 1;
}
}
