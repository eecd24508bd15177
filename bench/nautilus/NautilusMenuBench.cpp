// get_file_items of the built module, loaded as Nautilus loads it, beside
// the same tree of bare NautilusMenuItems built from a decoded snapshot.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <variant>

#include "bench/support/GeneratedSnapshot.h"
#include "exchange/Snapshot.h"
#include "platform/nautilus/testing/LoadedModule.h"

namespace skiffwise::bench {
namespace {

// A data home whose exchange directory holds the generated snapshot of
// count nodes, named by XDG_DATA_HOME while it lives.
class DataHome {
 public:
  explicit DataHome(const std::string& document) {
    std::string pattern = "/tmp/skiffwise-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    std::filesystem::create_directories(folder_ / "Skiffwise");
    std::ofstream(folder_ / "Skiffwise" / "menu-snapshot.json", std::ios::binary) << document;
    setenv("XDG_DATA_HOME", folder_.c_str(), 1);
  }
  DataHome(const DataHome&) = delete;
  DataHome& operator=(const DataHome&) = delete;
  ~DataHome() {
    unsetenv("XDG_DATA_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::filesystem::path folder_;
};

// Reading, decoding, the table, escaping the labels, every item and its
// freeing, for one selected file.
void BM_NautilusFileItems(benchmark::State& state) {
  const std::string& document = generatedSnapshot(static_cast<std::size_t>(state.range(0)));
  DataHome home(document);
  const GType type = nautilus::LoadedModule::providerType(SKIFFWISE_NAUTILUS_MODULE);
  if (type == 0) return state.SkipWithError("cannot load the module");
  auto* provider = NAUTILUS_MENU_PROVIDER(g_object_new(type, nullptr));
  GFile* location = g_file_new_for_path("/home/me/a.txt");
  GList* files = g_list_append(nullptr, nautilus::fileInfoFor(location));
  g_object_unref(location);
  for (auto _ : state) {
    GList* items = nautilus_menu_provider_get_file_items(provider, files);
    if (items == nullptr) return state.SkipWithError("no menu");
    nautilus_menu_item_list_free(items);
  }
  g_list_free_full(files, g_object_unref);
  g_object_unref(provider);
}

class BareTree {
 public:
  NautilusMenuItem* item(std::string_view title) {
    char name[24];
    *std::to_chars(name, name + sizeof name - 1, made_++).ptr = '\0';
    return nautilus_menu_item_new(name, std::string(title).c_str(), nullptr, nullptr);
  }

  // A leaf's item, or a branch's with its own item first in its submenu.
  void append(NautilusMenu* menu, const SnapshotNode& node) {
    NautilusMenuItem* added = item(node.name);
    if (!node.children.empty()) {
      NautilusMenu* submenu = nautilus_menu_new();
      adopt(submenu, item(node.name));
      for (const SnapshotNode& child : node.children) append(submenu, child);
      nautilus_menu_item_set_submenu(added, submenu);
      g_object_unref(submenu);
    }
    adopt(menu, added);
  }

  static void adopt(NautilusMenu* menu, NautilusMenuItem* item) {
    nautilus_menu_append_item(menu, item);
    g_object_unref(item);
  }

 private:
  std::size_t made_ = 0;
};

// The same tree of items, each branch's submenu headed by its own item,
// without reading, decoding, a table, escaping or anything to choose.
void BM_BareNautilusItems(benchmark::State& state) {
  const std::string& document = generatedSnapshot(static_cast<std::size_t>(state.range(0)));
  auto read = readSnapshot(std::string_view(document));
  const auto* snapshot = std::get_if<Snapshot>(&read);
  if (snapshot == nullptr) return state.SkipWithError("not a snapshot");
  for (auto _ : state) {
    BareTree tree;
    NautilusMenu* destinations = nautilus_menu_new();
    for (const SnapshotNode& root : snapshot->roots()) tree.append(destinations, root);
    NautilusMenuItem* entry = tree.item("Skiffwise");
    nautilus_menu_item_set_submenu(entry, destinations);
    g_object_unref(destinations);
    nautilus_menu_item_list_free(g_list_append(nullptr, entry));
  }
}

BENCHMARK(BM_NautilusFileItems)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareNautilusItems)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace skiffwise::bench
