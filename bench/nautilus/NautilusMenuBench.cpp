// get_file_items of the built module, loaded as Nautilus loads it, on trees
// and on flat lists of roots, whose cost per node must not grow with the
// width of a level; beside the same tree of bare NautilusMenuItems built
// from a decoded snapshot, the whole tree that the module no longer makes.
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

// count leaves, all roots.
std::string flatSnapshot(std::size_t count) {
  std::string document = R"({"generated":"2026-12-18T09:00:00Z","roots":[)";
  for (std::size_t each = 0; each < count; ++each) {
    const std::string number = std::to_string(each);
    if (each > 0) document += ',';
    document += R"({"name":"Root )";
    document += number;
    document += R"(","path":"/big/)";
    document += number;
    document += R"(","children":[]})";
  }
  return document + "]}";
}

// Reading, decoding, the table, escaping the labels, every item shown and
// its freeing, for one selected file.
void fileItems(benchmark::State& state, const std::string& document) {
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
  // The time per node, against which a wider level must cost no more.
  state.counters["per_node"] =
      benchmark::Counter(static_cast<double>(state.range(0)),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  g_list_free_full(files, g_object_unref);
  g_object_unref(provider);
}

void BM_NautilusFileItems(benchmark::State& state) {
  fileItems(state, generatedSnapshot(static_cast<std::size_t>(state.range(0))));
}

void BM_NautilusFileItemsFlat(benchmark::State& state) {
  fileItems(state, flatSnapshot(static_cast<std::size_t>(state.range(0))));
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

BENCHMARK(BM_NautilusFileItems)->Arg(10000)->Arg(80000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NautilusFileItemsFlat)->Arg(10000)->Arg(80000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// Appending each item to its menu's list costs as much as the list is long,
// so the whole tree is built at the sizes that finish.
BENCHMARK(BM_BareNautilusItems)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace skiffwise::bench
