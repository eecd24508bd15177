/*
 * Drives the built Nautilus module through the provider interface that Nautilus calls, and checks
 * the menus it gives and the request files it writes. A test publishes a JSON snapshot, asks for
 * the menu of some selected files, activates an item by its path of labels and reads back the
 * requests. The snapshot has to be in place before the menu is asked for, as an item keeps the
 * destination it was built with. The snapshot and the requests share one exchange folder below a
 * temporary data home. Tests that wait for a signal or a bus call run the main loop themselves.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "exchange/MoveRequest.h"
#include "platform/nautilus/MenuBudget.h"
#include "platform/nautilus/MenuProviderTypeName.h"
#include "platform/nautilus/testing/LoadedModule.h"
#include "tests/TemporaryDirectory.h"
#include "tests/nautilus/PrivateBus.h"

namespace skiffwise::nautilus {
namespace {

namespace fs = std::filesystem;
using Labels = std::vector<std::string>;

// The roots arrive as JSON objects already joined with commas; an empty string gives a valid
// snapshot with no roots.
std::string snapshotOf(const std::string& roots) {
  return R"({"generated":"2026-12-18T09:00:00Z","roots":[)" + roots + "]}";
}

// Name and path are pasted in unescaped, so a caller that needs a control character writes the
// JSON escape itself, as the test of escaped titles does.
std::string leaf(const std::string& name, const std::string& path) {
  return R"({"name":")" + name + R"(","path":")" + path + R"(","children":[]})";
}

// With empty children this gives the same text as leaf(), which wideTree() relies on for roots
// without children.
std::string branch(const std::string& name, const std::string& path, const std::string& children) {
  return R"({"name":")" + name + R"(","path":")" + path + R"(","children":[)" + children + "]}";
}

// Work (Invoices), Photos, Tax_2024, all below root.
std::string sampleTree(const std::string& root) {
  return snapshotOf(branch("Work", root + "/Work", leaf("Invoices", root + "/Work/Invoices")) + "," +
                    leaf("Photos", root + "/Photos") + "," + leaf("Tax_2024", root + "/Tax_2024"));
}

// The provider as Nautilus makes it, for a user whose XDG_DATA_HOME is a
// fresh folder.
class NautilusModule : public testing::Test {
 protected:
  NautilusModule() {
    // The data home is set before the module is loaded and the provider made. The folder already
    // exists here, since members are constructed before this body runs.
    setenv("XDG_DATA_HOME", dataHome_.path().c_str(), 1);
    const GType type = LoadedModule::providerType(SKIFFWISE_NAUTILUS_MODULE);
    // A type of 0 means that no provider type was registered, and g_object_new() needs a real one.
    if (type == 0) throw std::runtime_error("cannot load " + std::string(SKIFFWISE_NAUTILUS_MODULE));
    provider_ = NAUTILUS_MENU_PROVIDER(g_object_new(type, nullptr));
  }
  ~NautilusModule() override {
    // The provider goes before its data folder does, because dataHome_ is destroyed after this
    // body has run.
    g_object_unref(provider_);
    unsetenv("XDG_DATA_HOME");
  }

  fs::path exchange() const { return dataHome_.path() / "Skiffwise"; }

  // Atomically, as a host publishes.
  void publish(const std::string& document) const {
    fs::create_directories(exchange());
    // The stream is a temporary that closes at the end of this statement, so the document is
    // written out before the rename puts it under its final name. Both names lie in one folder,
    // which keeps the rename within one file system.
    std::ofstream(exchange() / ".menu-snapshot.json.part", std::ios::binary) << document;
    fs::rename(exchange() / ".menu-snapshot.json.part", exchange() / "menu-snapshot.json");
  }

  // get_file_items for these selected items: paths, or URIs with a scheme.
  MenuItems menuFor(const std::vector<std::string>& selected) const {
    GList* files = nullptr;
    for (const std::string& each : selected) {
      // A leading slash marks a plain path. Its bytes are taken as they are, which lets a case
      // select a name that is not UTF-8.
      GFile* location =
          each.starts_with('/') ? g_file_new_for_path(each.c_str()) : g_file_new_for_uri(each.c_str());
      files = g_list_append(files, fileInfoFor(location));
      g_object_unref(location);
    }
    // The file list is freed right after the items are made, so an item activated later cannot
    // lean on the list and must have what it needs from the selection.
    MenuItems items(nautilus_menu_provider_get_file_items(provider_, files));
    g_list_free_full(files, g_object_unref);
    return items;
  }

  // Reads back the requests written so far. The order is that of the directory, which is
  // unspecified, so a test with two requests sorts them first.
  std::vector<MoveRequest> requests() const {
    std::vector<MoveRequest> read;
    std::error_code error;
    // With the error code given, a Requests folder that does not exist makes an empty range
    // instead of an exception, and the result is empty.
    for (const auto& entry : fs::directory_iterator(exchange() / "Requests", error)) {
      std::ifstream file(entry.path(), std::ios::binary);
      const std::string document((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      const auto request = readMoveRequest(document);
      // A document that cannot be parsed fails the test and is left out of the result, so the
      // remaining ones can still be compared.
      EXPECT_TRUE(std::holds_alternative<MoveRequest>(request)) << document;
      if (const auto* each = std::get_if<MoveRequest>(&request)) read.push_back(*each);
    }
    return read;
  }

  TemporaryDirectory dataHome_;
  NautilusMenuProvider* provider_ = nullptr;
};

struct ChoiceCase {
  const char* name;
  // Without a value nothing is published, so the exchange folder does not exist either.
  std::optional<std::string> snapshot;
  std::vector<std::string> selected;
  // Empty when no menu is expected.
  Labels choice;
  std::string dest;
};

// GoogleTest finds this by argument type and prints the short name in its messages instead of the
// bytes of the struct.
void PrintTo(const ChoiceCase& each, std::ostream* out) { *out << each.name; }

class Choices : public NautilusModule, public testing::WithParamInterface<ChoiceCase> {};

// Follows one choice from snapshot to request file. Where no menu is expected the test ends early,
// and the row's destination is not looked at.
TEST_P(Choices, WriteTheRequestOfTheItemShown) {
  const ChoiceCase& each = GetParam();
  if (each.snapshot) publish(*each.snapshot);
  const MenuItems items = menuFor(each.selected);
  if (each.choice.empty()) {
    EXPECT_TRUE(items.empty());
    return;
  }
  ASSERT_TRUE(items.activate(each.choice));
  const auto written = requests();
  ASSERT_EQ(written.size(), 1U);
  // The request repeats the selected paths in the order of the selection, and a single choice
  // writes a single file.
  EXPECT_EQ(written[0], (MoveRequest{"ask", each.dest, each.selected}));
}

const std::string kTree = sampleTree("/d");

// The rows cover three things. A branch is chosen through its "This Folder" item, a leaf directly.
// GTK reads a single underscore in a label as a mnemonic, so Tax_2024 is labelled Tax__2024 while
// its path stays as it was. And no menu appears if one item of the selection has no usable path,
// even beside a good one, or if the snapshot is absent, cut off or without roots.
INSTANTIATE_TEST_SUITE_P(
    Table, Choices,
    testing::Values(
        ChoiceCase{"leaf", kTree, {"/home/me/a.txt"}, {"Skiffwise", "Photos"}, "/d/Photos"},
        ChoiceCase{
            "branchOwnItem", kTree, {"/home/me/a.txt"}, {"Skiffwise", "Work", "This Folder"}, "/d/Work"},
        ChoiceCase{"child", kTree, {"/home/me/a.txt"}, {"Skiffwise", "Work", "Invoices"}, "/d/Work/Invoices"},
        ChoiceCase{
            "underscoreShownLiterally", kTree, {"/home/me/a.txt"}, {"Skiffwise", "Tax__2024"}, "/d/Tax_2024"},
        ChoiceCase{"selectionInOrder",
                   kTree,
                   {"/home/me/b", "/home/me/a b.txt", "/home/me/Grüße \"x\".txt"},
                   {"Skiffwise", "Photos"},
                   "/d/Photos"},
        ChoiceCase{"trashItem", kTree, {"/home/me/a.txt", "trash:///b.txt"}, {}, ""},
        ChoiceCase{"recentItem", kTree, {"recent:///c.txt"}, {}, ""},
        ChoiceCase{"pathNotUtf8", kTree, {"/home/me/caf\xe9.txt"}, {}, ""},
        ChoiceCase{"noSnapshot", std::nullopt, {"/home/me/a.txt"}, {}, ""},
        ChoiceCase{"damagedSnapshot",
                   R"({"generated":"2026-12-18T09:00:00Z","roots":[)",
                   {"/home/me/a.txt"},
                   {},
                   ""},
        ChoiceCase{"noRoots", snapshotOf(""), {"/home/me/a.txt"}, {}, ""}),
    [](const testing::TestParamInfo<ChoiceCase>& each) { return std::string(each.param.name); });

TEST_F(NautilusModule, ShowsTheTreeWithEachBranchOwnItemFirst) {
  publish(kTree);
  const MenuItems items = menuFor({"/home/me/a.txt"});
  EXPECT_EQ(items.labelsUnder({}), (Labels{"Skiffwise"}));
  EXPECT_EQ(items.labelsUnder({"Skiffwise"}), (Labels{"Work", "Photos", "Tax__2024"}));
  // "This Folder" is not in the snapshot: the module adds it ahead of the children, so that a
  // branch, which opens a submenu, can be chosen itself.
  EXPECT_EQ(items.labelsUnder({"Skiffwise", "Work"}), (Labels{"This Folder", "Invoices"}));
}

// GTK names each submenu's page after its label, and Nautilus's own top
// page is "main".
TEST_F(NautilusModule, EveryBranchOpensAPageOfItsOwnUnderItsOwnTitle) {
  // Four branches with awkward titles: two are both "2025", one has the name of Nautilus's top
  // page and one that of the entry above them.
  publish(snapshotOf(branch("2025", "/d/a", leaf("03", "/d/a/03")) + "," +
                     branch("2025", "/d/b", leaf("03", "/d/b/03")) + "," +
                     branch("main", "/d/main", leaf("x", "/d/main/x")) + "," +
                     branch("Skiffwise", "/d/s", leaf("y", "/d/s/y"))));
  const MenuItems items = menuFor({"/home/me/a.txt"});
  EXPECT_EQ(items.labelsUnder({"Skiffwise"}), (Labels{"2025", "2025", "main", "Skiffwise"}));
  auto pages = items.pageLabels();
  // One page for the entry and one for each of the four branches.
  ASSERT_EQ(pages.size(), 5U);
  // Nautilus's own page joins the list, and after sorting any two equal names would be neighbours.
  pages.push_back("main");
  std::sort(pages.begin(), pages.end());
  EXPECT_EQ(std::adjacent_find(pages.begin(), pages.end()), pages.end());
  ASSERT_TRUE(items.activate({"Skiffwise", "main", "x"}));
  ASSERT_EQ(requests().size(), 1U);
  EXPECT_EQ(requests()[0].dest, "/d/main/x");
}

// Nautilus makes an action of each item's name in each window and replaces
// the action of a name it had, under a menu still open too: a name stands
// for one destination only, and for the same one in every menu, so that
// Nautilus keeps no more actions than destinations shown.
TEST_F(NautilusModule, EachDestinationHasOneNameInEveryMenu) {
  // Reads an item's "name" property, which is separate from its label. g_object_get() hands out a
  // copy of the string, so it is freed here.
  const auto nameOf = [](const MenuItems& items, const Labels& labelPath) {
    const MenuItems item = items.only(labelPath);
    const auto objects = item.objects();
    char* name = nullptr;
    if (!objects.empty()) g_object_get(objects.front(), "name", &name, nullptr);
    std::string named = name != nullptr ? name : "";
    g_free(name);
    return named;
  };
  publish(kTree);
  const MenuItems first = menuFor({"/home/me/a.txt"});
  // The second tree shuffles titles and destinations: Photos now leads to /srv/other, Tax_2024
  // leads to /d/Photos, and Work is a leaf with the path it had as a branch.
  publish(snapshotOf(leaf("Photos", "/srv/other") + "," + leaf("Work", "/d/Work") + "," +
                     leaf("Tax_2024", "/d/Photos")));
  const MenuItems second = menuFor({"/home/me/a.txt"});
  EXPECT_NE(nameOf(first, {"Skiffwise", "Photos"}), nameOf(second, {"Skiffwise", "Photos"}));
  // Both items lead to /d/Photos, so they share a name although their labels differ.
  EXPECT_EQ(nameOf(first, {"Skiffwise", "Photos"}), nameOf(second, {"Skiffwise", "Tax__2024"}));
  EXPECT_EQ(nameOf(first, {"Skiffwise", "Work", "This Folder"}), nameOf(second, {"Skiffwise", "Work"}));
  EXPECT_NE(nameOf(first, {"Skiffwise", "Work", "This Folder"}),
            nameOf(first, {"Skiffwise", "Work", "Invoices"}));
}

// Nautilus drops the items of each menu it built; libnautilus-extension 43
// keeps, as a NautilusMenu goes, the reference it took on each item.
TEST_F(NautilusModule, EveryItemMenuAndStateGoesWithTheItemsDropped) {
  publish(kTree);
  std::size_t alive = 0;
  {
    const MenuItems items = menuFor({"/home/me/a.txt"});
    const auto objects = items.objects();
    // The sample tree makes six items and two submenus, eight objects, so nine is reached only if
    // the list holds something besides them.
    ASSERT_GE(objects.size(), 9U);
    for (GObject* object : objects) {
      ++alive;
      // A weak reference does not keep its object alive; it calls back as the object goes and
      // takes one off the count. The count is declared outside the block because the callbacks run
      // when the items are dropped at its end.
      g_object_weak_ref(
          object, +[](gpointer count, GObject*) { --*static_cast<std::size_t*>(count); }, &alive);
    }
  }
  EXPECT_EQ(alive, 0U);
}

// Nautilus 43 keeps a reference on every submenu it reads: the items and
// the state behind them go all the same.
TEST_F(NautilusModule, EveryItemAndStateGoesThoughTheCallerKeepsEverySubmenu) {
  publish(kTree);
  std::size_t alive = 0;
  std::vector<GObject*> kept;
  {
    const MenuItems items = menuFor({"/home/me/a.txt"});
    for (GObject* object : items.objects()) {
      // Submenus get a strong reference and are not counted, so the count below covers the other
      // objects alone.
      if (NAUTILUS_IS_MENU(object)) {
        kept.push_back(G_OBJECT(g_object_ref(object)));
        continue;
      }
      ++alive;
      g_object_weak_ref(
          object, +[](gpointer count, GObject*) { --*static_cast<std::size_t*>(count); }, &alive);
    }
  }
  EXPECT_EQ(alive, 0U);
  // The submenu of "Skiffwise" and that of "Work".
  EXPECT_EQ(kept.size(), 2U);
  for (GObject* menu : kept) g_object_unref(menu);
}

TEST_F(NautilusModule, EveryLocationTakenIsReleased) {
  publish(kTree);
  GFile* location = g_file_new_for_path("/home/me/a.txt");
  bool released = false;
  g_object_weak_ref(
      G_OBJECT(location), +[](gpointer flag, GObject*) { *static_cast<bool*>(flag) = true; }, &released);
  GList* files = g_list_append(nullptr, fileInfoFor(location));
  // From here the file info holds the location for the test. Once the items and the file info are
  // freed too, the flag is set only if the provider gave back the references it took.
  g_object_unref(location);
  nautilus_menu_item_list_free(nautilus_menu_provider_get_file_items(provider_, files));
  g_list_free_full(files, g_object_unref);
  EXPECT_TRUE(released);
}

TEST_F(NautilusModule, RegistersTheProviderUnderTheNameTheDoctorLooksFor) {
  EXPECT_EQ(std::string(G_OBJECT_TYPE_NAME(provider_)), kMenuProviderTypeName);
}

// roots branches of children leaves each, "Root r" at /big/r holding "Leaf
// c" at /big/r/c; leaves alone when children is 0.
std::string wideTree(int roots, int children) {
  std::string nodes;
  for (int r = 0; r < roots; ++r) {
    std::string leaves;
    for (int c = 0; c < children; ++c) {
      // JSON allows no trailing comma, so the separator goes before each node but the first.
      if (c > 0) leaves += ',';
      leaves += leaf("Leaf " + std::to_string(c), "/big/" + std::to_string(r) + "/" + std::to_string(c));
    }
    if (r > 0) nodes += ',';
    nodes += branch("Root " + std::to_string(r), "/big/" + std::to_string(r), leaves);
  }
  return snapshotOf(nodes);
}

struct BudgetCase {
  const char* name;
  int roots;
  int children;
  // Under "Skiffwise".
  Labels top;
  Labels choice;
  std::string dest;
};

void PrintTo(const BudgetCase& each, std::ostream* out) { *out << each.name; }

class Budget : public NautilusModule, public testing::WithParamInterface<BudgetCase> {};

// If a level does not fit as a whole, none of it is shown, and a last line tells how many
// destinations are missing.
TEST_P(Budget, ShowsWholeLevelsFromTheTopAndSaysHowManyAreNot) {
  const BudgetCase& each = GetParam();
  publish(wideTree(each.roots, each.children));
  const MenuItems items = menuFor({"/home/me/a.txt"});
  EXPECT_EQ(items.labelsUnder({"Skiffwise"}), each.top);
  // The budget's items, a part for each 16, the entry and the line.
  EXPECT_LE(items.count(), kNautilusMenuBudget + kNautilusMenuBudget / kNautilusMenuPartWidth + 2);
  ASSERT_TRUE(items.activate(each.choice));
  ASSERT_EQ(requests().size(), 1U);
  EXPECT_EQ(requests()[0].dest, each.dest);
}

// Three roots with six leaves fit and stay ungrouped. A hundred roots are split into parts of 16:
// six full ones make 96 and the seventh holds the last four, while 100 times 99 gives the 9,900
// leaves left out. Of 300 roots 256 are shown, in 16 parts, which leaves 44.
INSTANTIATE_TEST_SUITE_P(
    Table, Budget,
    testing::Values(
        BudgetCase{
            "whole", 3, 2, {"Root 0", "Root 1", "Root 2"}, {"Skiffwise", "Root 2", "Leaf 1"}, "/big/2/1"},
        // 100 roots fit, their 9,900 leaves do not: each root chooses itself.
        BudgetCase{
            "branchesChooseThemselves",
            100,
            99,
            {"Root 0 – Root 15", "Root 16 – Root 31", "Root 32 – Root 47", "Root 48 – Root 63",
             "Root 64 – Root 79", "Root 80 – Root 95", "Root 96 – Root 99", "9900 destinations not shown"},
            {"Skiffwise", "Root 16 – Root 31", "Root 17"},
            "/big/17"},
        BudgetCase{"tooManyRoots",
                   300,
                   0,
                   {"Root 0 – Root 15", "Root 16 – Root 31", "Root 32 – Root 47", "Root 48 – Root 63",
                    "Root 64 – Root 79", "Root 80 – Root 95", "Root 96 – Root 111", "Root 112 – Root 127",
                    "Root 128 – Root 143", "Root 144 – Root 159", "Root 160 – Root 175",
                    "Root 176 – Root 191", "Root 192 – Root 207", "Root 208 – Root 223",
                    "Root 224 – Root 239", "Root 240 – Root 255", "44 destinations not shown"},
                   {"Skiffwise", "Root 240 – Root 255", "Root 255"},
                   "/big/255"}),
    [](const testing::TestParamInfo<BudgetCase>& each) { return std::string(each.param.name); });

TEST_F(NautilusModule, TheLineOfWhatIsNotShownChoosesNothing) {
  publish(wideTree(300, 0));
  const MenuItems items = menuFor({"/home/me/a.txt"});
  // The line is an item that can be activated like the others, yet no request comes of it.
  EXPECT_TRUE(items.activate({"Skiffwise", "44 destinations not shown"}));
  EXPECT_TRUE(requests().empty());
}

// The tips of the items under "Skiffwise", in order.
std::vector<std::string> tipsOf(const MenuItems& items) {
  std::vector<std::string> tips;
  const auto objects = items.objects();
  // The first two objects are the "Skiffwise" entry and its submenu. Items of deeper submenus
  // would be listed too, so this suits a tree of leaves.
  for (std::size_t at = 2; at < objects.size(); ++at) {
    if (!NAUTILUS_IS_MENU_ITEM(objects[at])) continue;
    char* tip = nullptr;
    g_object_get(objects[at], "tip", &tip, nullptr);
    tips.emplace_back(tip != nullptr ? tip : "");
    g_free(tip);
  }
  return tips;
}

// A label holds at most 40 characters of the title. The first title has 64 and is cut to 39 and an
// ellipsis. The third has 41, and its control character counts as one although it is shown as
// four, so the cut falls after the escape and not inside it. The tip has the full title, escaped
// as well but with its underscore left single.
TEST_F(NautilusModule, TitlesAreShownEscapedAndShortenedWithTheWholeInTheTip) {
  const std::string longTitle = std::string(60, 'w') + "_end";
  publish(snapshotOf(leaf(longTitle, "/d/long") + "," + leaf("a\\u0000b\\u001b[31m", "/d/nul") + "," +
                     leaf(std::string(38, 'x') + "\\u0000yz", "/d/escapeAtTheCut")));
  const MenuItems items = menuFor({"/home/me/a.txt"});
  EXPECT_EQ(items.labelsUnder({"Skiffwise"}), (Labels{std::string(39, 'w') + "\u2026", "a\\x00b\\x1b[31m",
                                                      std::string(38, 'x') + "\\x00\u2026"}));
  EXPECT_EQ(tipsOf(items), (Labels{longTitle, "a\\x00b\\x1b[31m", std::string(38, 'x') + "\\x00yz"}));
  ASSERT_TRUE(items.activate({"Skiffwise", "a\\x00b\\x1b[31m"}));
  ASSERT_EQ(requests().size(), 1U);
  EXPECT_EQ(requests()[0].dest, "/d/nul");
}

// Nautilus started before the host made the exchange directory: GLib
// looks again for a missing folder only every few seconds.
TEST_F(NautilusModule, TheFirstPublishIsSeenAtOnce) {
  // The handler is connected before the first publish, while the exchange folder does not exist
  // yet.
  std::size_t updates = 0;
  g_signal_connect(provider_, "items-updated", G_CALLBACK(+[](NautilusMenuProvider*, gpointer counted) {
                     ++*static_cast<std::size_t*>(counted);
                   }),
                   &updates);
  publish(kTree);
  // Two seconds is meant to be shorter than GLib's own interval, so an update that came only from
  // its next look would be too late.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (updates == 0 && std::chrono::steady_clock::now() < deadline) {
    // The file monitor reports through the main loop, which nobody else runs here. The call does
    // not block, so the deadline is still checked when nothing happens.
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GT(updates, 0U);
}

// Nautilus keeps a window's menu while another window builds its own: a
// choice from the older menu goes where its item pointed.
TEST_F(NautilusModule, AnOlderMenuKeepsItsDestinationsAfterARepublish) {
  publish(sampleTree("/home/me"));
  const MenuItems older = menuFor({"/home/me/a.txt"});
  publish(snapshotOf(leaf("Photos", "/srv/DANGER") + "," + leaf("Other", "/srv/other")));
  const MenuItems newer = menuFor({"/home/me/b.txt"});

  // Both menus have an item labelled Photos, and the older one is activated after the newer
  // snapshot was read. It must still use its own destination and its own selected file.
  ASSERT_TRUE(older.activate({"Skiffwise", "Photos"}));
  ASSERT_TRUE(newer.activate({"Skiffwise", "Photos"}));
  auto written = requests();
  ASSERT_EQ(written.size(), 2U);
  std::sort(written.begin(), written.end(), [](const auto& a, const auto& b) { return a.dest < b.dest; });
  EXPECT_EQ(written[0], (MoveRequest{"ask", "/home/me/Photos", {"/home/me/a.txt"}}));
  EXPECT_EQ(written[1], (MoveRequest{"ask", "/srv/DANGER", {"/home/me/b.txt"}}));
}

TEST_F(NautilusModule, AChoiceWorksOnceTheListIsGone) {
  publish(kTree);
  std::optional<MenuItems> items(menuFor({"/home/me/a.txt"}));
  // Holds the one item by itself. The label path used below therefore starts at "Photos", without
  // the entry above it.
  const MenuItems keptAlone = items->only({"Skiffwise", "Photos"});
  items.reset();
  ASSERT_TRUE(keptAlone.activate({"Photos"}));
  EXPECT_EQ(requests().size(), 1U);
}

TEST_F(NautilusModule, ARepublishTellsNautilusTheItemsChanged) {
  publish(kTree);
  std::size_t updates = 0;
  g_signal_connect(provider_, "items-updated", G_CALLBACK(+[](NautilusMenuProvider*, gpointer counted) {
                     ++*static_cast<std::size_t*>(counted);
                   }),
                   &updates);
  // Unlike in the test of the first publish, the folder and an earlier snapshot exist here, and
  // this one replaces it.
  publish(snapshotOf(leaf("Photos", "/d/Photos")));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (updates == 0 && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GT(updates, 0U);
}

TEST_F(NautilusModule, AFailedWriteIsLoggedThroughGLib) {
  publish(kTree);
  // A plain file takes the place of the Requests folder, so no request can be created inside it.
  std::ofstream(exchange() / "Requests") << "not a folder";
  std::vector<std::string> lines;
  const guint handler = g_log_set_handler(
      "SkiffwiseSync", static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK),
      +[](const gchar*, GLogLevelFlags, const gchar* message, gpointer logged) {
        static_cast<std::vector<std::string>*>(logged)->emplace_back(message);
      },
      &lines);
  // Activating still succeeds: the failure shows in the log and not in the result.
  ASSERT_TRUE(menuFor({"/home/me/a.txt"}).activate({"Skiffwise", "Photos"}));
  // The handler writes into a local vector, so it is removed before the checks, which may leave
  // the test early.
  g_log_remove_handler("SkiffwiseSync", handler);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_TRUE(lines[0].starts_with("SkiffwiseSync: couldn't write request: ")) << lines[0];
}

struct HostCase {
  const char* name;
  bool running;
};

void PrintTo(const HostCase& each, std::ostream* out) { *out << each.name; }

class HostOnTheBus : public NautilusModule, public testing::WithParamInterface<HostCase> {};

// A choice writes its request whether or not a host is running; the bus decides only whether one
// is started. Without a private bus the test is skipped.
TEST_P(HostOnTheBus, IsStartedOnlyWhenNoOneOwnsItsName) {
  PrivateBus* bus = PrivateBus::get();
  if (bus == nullptr) GTEST_SKIP() << PrivateBus::failure();
  guint owner = 0;
  bool owned = false;
  if (GetParam().running) {
    // Owning the name plays the part of a running host. The request for it is answered through the
    // main loop, so the test waits for the callback before it chooses anything.
    owner = g_bus_own_name(
        G_BUS_TYPE_SESSION, SKIFFWISE_HOST_BUNDLE_IDENTIFIER, G_BUS_NAME_OWNER_FLAGS_NONE, nullptr,
        +[](GDBusConnection*, const gchar*, gpointer acquired) { *static_cast<bool*>(acquired) = true; },
        nullptr, &owned, nullptr);
    while (!owned) g_main_context_iteration(nullptr, TRUE);
  }
  publish(kTree);
  // Starts are compared with the count from before the choice, so earlier ones do not matter.
  const std::size_t before = bus->hostStarts();
  ASSERT_TRUE(menuFor({"/home/me/a.txt"}).activate({"Skiffwise", "Photos"}));
  EXPECT_EQ(requests().size(), 1U);
  // The module's call leaves once this thread's main loop runs; a start
  // that should not come is given a second to show.
  const std::size_t expected = before + (GetParam().running ? 0 : 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(GetParam().running ? 1 : 10);
  // With a host running the loop lasts the full second, since an absence can only be waited out.
  // Otherwise it ends with the first start, and ten seconds is just the limit for a slow one.
  while ((GetParam().running || bus->hostStarts() < expected) &&
         std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(bus->hostStarts(), expected);
  // GLib hands out owner ids above zero, so 0 means that no name was taken.
  if (owner != 0) g_bus_unown_name(owner);
}

INSTANTIATE_TEST_SUITE_P(Table, HostOnTheBus,
                         testing::Values(HostCase{"notRunning", false}, HostCase{"running", true}),
                         [](const testing::TestParamInfo<HostCase>& each) {
                           return std::string(each.param.name);
                         });

}  // namespace
}  // namespace skiffwise::nautilus
