/*
 * Publishes snapshots, asks the extension for menus and checks both the tree of items and the
 * table behind their tags. The helper functions check one item each, while destinationTable()
 * sends real choices to learn which path each tag stands for. The two views must agree, because a
 * choice carries nothing but a tag. Other tests cover when the table is kept, replaced or emptied,
 * and which platform calls a menu costs.
 */
#include <gtest/gtest.h>

#include "tests/ExtensionFixture.h"

namespace skiffwise {
namespace {

// In pre-order the tags are Work 0, Invoices 1, Clients 2, Alpha 3 and Photos 4.
const std::string kSampleTree = snapshotWith(
    {node("Work", "/w", {node("Invoices", "/w/i"), node("Clients", "/w/c", {node("Alpha", "/w/c/a")})}),
     node("Photos", "/p")});

using Menus = ExtensionFixture;

// Checks an item that can be chosen: a leaf, or the first item in a branch's submenu that stands
// for the branch itself.
void expectSelectable(const StandInMenuItem& item, const std::string& title, std::int64_t tag) {
  EXPECT_EQ(item.title, title);
  EXPECT_EQ(item.action, Action::destinationChosen) << title;
  EXPECT_TRUE(item.targetSet) << title;
  EXPECT_EQ(item.tagValue, tag) << title;
  EXPECT_EQ(item.keyEquivalent, "");
  EXPECT_EQ(item.submenu, nullptr) << title;
  // A failure here returns from this helper only, which keeps the cast below from using a missing
  // or different image; the calling test goes on.
  ASSERT_NE(dynamic_cast<const StandInImage*>(item.image.get()), nullptr) << title;
  EXPECT_EQ(static_cast<const StandInImage&>(*item.image).identity, "folder");
}

// A branch item: no action, target or tag; returns its submenu after
// checking that it opens with the own item and a separator.
const StandInMenu& expectBranch(const StandInMenuItem& item, const std::string& title, std::int64_t ownTag) {
  // An item that opens a submenu isn't chosen itself, so the folder's tag sits on the own item
  // inside. The item must have a submenu, as it is used without a check.
  EXPECT_EQ(item.title, title);
  EXPECT_EQ(item.action, Action::none);
  EXPECT_FALSE(item.targetSet);
  EXPECT_FALSE(item.tagValue);
  EXPECT_EQ(item.keyEquivalent, "") << title;
  const auto* image = dynamic_cast<const StandInImage*>(item.image.get());
  // The fatal ASSERT macros need a function that returns void, so the null check is part of the
  // condition here.
  EXPECT_TRUE(image != nullptr && image->identity == "folder") << title;
  EXPECT_EQ(item.submenu->title, title);
  expectSelectable(*item.submenu->items.at(0), title, ownTag);
  EXPECT_TRUE(item.submenu->items.at(1)->separator);
  return *item.submenu;
}

TEST_F(Menus, SampleTreeIsTaggedInPreOrder) {
  publishSnapshot(kSampleTree);
  const auto returned = extension.menu(0);
  ASSERT_NE(returned, nullptr);

  const auto& top = static_cast<const StandInMenu&>(*returned);
  EXPECT_EQ(top.title, "");
  ASSERT_EQ(top.items.size(), 1u);
  const auto& entry = *top.items[0];
  EXPECT_EQ(entry.title, "Skiffwise");
  // The entry has a symbol of its own and not the folder icon that the destinations share.
  EXPECT_EQ(static_cast<const StandInImage&>(*entry.image).identity, "symbol:arrowtriangle.down.square");
  EXPECT_EQ(entry.action, Action::none);
  EXPECT_FALSE(entry.targetSet);
  EXPECT_FALSE(entry.tagValue);
  EXPECT_EQ(entry.keyEquivalent, "");

  const auto& destinations = *entry.submenu;
  EXPECT_EQ(destinations.title, "Skiffwise");
  ASSERT_EQ(destinations.items.size(), 2u);
  const auto& work = expectBranch(*destinations.items[0], "Work", 0);
  // The own item, the separator, Invoices and Clients.
  ASSERT_EQ(work.items.size(), 4u);
  expectSelectable(*work.items[2], "Invoices", 1);
  const auto& clients = expectBranch(*work.items[3], "Clients", 2);
  ASSERT_EQ(clients.items.size(), 3u);
  expectSelectable(*clients.items[2], "Alpha", 3);
  // Photos gets 4 and not 1, since the whole subtree of Work is numbered first.
  expectSelectable(*destinations.items[1], "Photos", 4);

  // Choosing the tags 0 to 4 must give the paths in the same order as the items checked above.
  EXPECT_EQ(destinationTable(), (std::vector<std::string>{"/w", "/w/i", "/w/c", "/w/c/a", "/p"}));
}

TEST_F(Menus, LeafRootGivesOneSelectableItem) {
  publishSnapshot(snapshotWith({node("Archive", "/Volumes/Archive")}));
  const auto returned = extension.menu(0);
  ASSERT_NE(returned, nullptr);
  const auto& menu = destinationMenu(returned);
  ASSERT_EQ(menu.items.size(), 1u);
  // Without children there is no submenu, so the root itself takes tag 0.
  expectSelectable(*menu.items[0], "Archive", 0);
  EXPECT_EQ(destinationTable(), std::vector<std::string>{"/Volumes/Archive"});
}

TEST_F(Menus, RootWithOneChildHoldsOwnItemSeparatorAndChild) {
  publishSnapshot(snapshotWith({node("Work", "/w", {node("Invoices", "/w/i")})}));
  const auto returned = extension.menu(0);
  ASSERT_NE(returned, nullptr);
  const auto& menu = destinationMenu(returned);
  ASSERT_EQ(menu.items.size(), 1u);
  const auto& work = expectBranch(*menu.items[0], "Work", 0);
  ASSERT_EQ(work.items.size(), 3u);
  expectSelectable(*work.items[2], "Invoices", 1);
}

TEST_F(Menus, FlatListHasNoSeparators) {
  // The first and last node share a path and the third has neither name nor path. None is merged
  // or dropped, so each keeps a tag of its own.
  publishSnapshot(snapshotWith({node("A", "/a"), node("B", "/b"), node("", ""), node("D", "/a")}));
  const auto returned = extension.menu(0);
  ASSERT_NE(returned, nullptr);
  const auto& menu = destinationMenu(returned);
  ASSERT_EQ(menu.items.size(), 4u);
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    EXPECT_FALSE(menu.items[i]->separator);
    EXPECT_EQ(menu.items[i]->tagValue, static_cast<std::int64_t>(i));
  }
  EXPECT_EQ(menu.items[2]->title, "");
  EXPECT_EQ(destinationTable(), (std::vector<std::string>{"/a", "/b", "", "/a"}));
}

TEST_F(Menus, SecondMenuStartsAgainAtTagZero) {
  publishSnapshot(kSampleTree);
  ASSERT_NE(extension.menu(0), nullptr);
  publishSnapshot(snapshotWith({node("Only", "/only")}));
  const auto returned = extension.menu(0);
  ASSERT_NE(returned, nullptr);
  EXPECT_EQ(destinationMenu(returned).items[0]->tagValue, 0);
  // The five paths of the first menu are gone, so tag 1 is already out of range.
  EXPECT_EQ(destinationTable(), std::vector<std::string>{"/only"});
}

TEST_F(Menus, MissingSymbolImageLeavesTheEntryWithoutImage) {
  platform.symbolImagesAvailable = false;
  publishSnapshot(kSampleTree);
  const auto returned = extension.menu(0);
  ASSERT_NE(returned, nullptr);
  const auto& entry = *static_cast<const StandInMenu&>(*returned).items[0];
  EXPECT_EQ(entry.image, nullptr);
  // Only the picture is lost; both roots are still offered.
  EXPECT_EQ(entry.submenu->items.size(), 2u);
}

// Each of these gives no menu and leaves the table of the menu before.
class FailedRequests : public ExtensionFixture, public testing::WithParamInterface<const char*> {};

TEST_P(FailedRequests, GiveNoMenuAndKeepTheTable) {
  publishSnapshot(kSampleTree);
  // Fills the table with five paths, so the check at the end can tell a kept table from an emptied
  // one.
  ASSERT_NE(extension.menu(0), nullptr);
  const std::string replacement = GetParam();
  // A marker for deleting the file; the other parameters are written as its new content.
  if (replacement == "<removed>") {
    std::filesystem::remove(exchangeDirectory() / "menu-snapshot.json");
  } else {
    publishSnapshot(replacement);
  }
  EXPECT_EQ(extension.menu(0), nullptr);
  // The refusal is silent as well as harmless to the table.
  EXPECT_TRUE(platform.logLines.empty());
  EXPECT_EQ(destinationTable(), (std::vector<std::string>{"/w", "/w/i", "/w/c", "/w/c/a", "/p"}));
}

// After the missing, empty and non-JSON files come documents without roots, with an empty list of
// roots, and with a node that lacks its children.
INSTANTIATE_TEST_SUITE_P(Table, FailedRequests,
                         testing::Values("<removed>", "", "not json",
                                         "{\"generated\":\"2025-03-14T09:26:53Z\"}",
                                         "{\"generated\":\"2025-03-14T09:26:53Z\",\"roots\":[]}",
                                         "{\"generated\":\"2025-03-14T09:26:53Z\",\"roots\":[{\"name\":\"A\","
                                         "\"path\":\"/a\"}]}"));

TEST_F(Menus, BuildThatRunsOutOfMemoryLeavesNoTagAPath) {
  publishSnapshot(kSampleTree);
  ASSERT_NE(extension.menu(0), nullptr);
  // Makes the build fail partway, after some items exist.
  platform.itemsBeforeAllocationFailure = 2;
  EXPECT_THROW(static_cast<void>(extension.menu(0)), std::bad_alloc);
  // Must be reset first, because destinationTable() makes an item for each choice.
  platform.itemsBeforeAllocationFailure.reset();
  // Unlike a refused snapshot, a broken build empties the table: the old paths must not answer for
  // tags of a half-made menu.
  EXPECT_TRUE(destinationTable().empty());
}

TEST_F(Menus, OtherKindsReadNothing) {
  publishSnapshot(kSampleTree);
  ASSERT_NE(extension.menu(0), nullptr);
  const std::size_t lookups = platform.userDatabaseLookups;
  // Only kind 0 gives a menu. The largest 64-bit value is among the others, so the kind can't be
  // narrowed or looked up unchecked.
  for (const std::uint64_t kind : {1ull, 2ull, 3ull, ~0ull}) EXPECT_EQ(extension.menu(kind), nullptr);
  // No lookup of the home directory means that the request ended before the snapshot's path was
  // worked out.
  EXPECT_EQ(platform.userDatabaseLookups, lookups);
  EXPECT_EQ(destinationTable().size(), 5u);
}

TEST_F(Menus, RegistersTheWholeFileSystemOnce) {
  // The fixture's extension registered this when it was created; no menu was asked for.
  ASSERT_EQ(platform.directoryURLSets.size(), 1u);
  EXPECT_EQ(platform.directoryURLSets[0], std::vector{FileURL::fromText("file:///")});
}

TEST_F(Menus, CreationAloneMakesNoFolderIcon) {
  publishSnapshot(kSampleTree);
  SkiffwiseSyncExtension created(platform, fileSystem, fileSystem);
  EXPECT_EQ(created.menu(1), nullptr);
  // The count covers both this extension and the fixture's, as they share the platform. The icon
  // is made only when a menu needs it.
  EXPECT_EQ(platform.folderIconsMade, 0u);
}

TEST_F(Menus, OneFolderIconIsMadeAndSharedByEveryItem) {
  publishSnapshot(kSampleTree);
  const auto firstMenu = extension.menu(0);
  // A second extension object shows that the icon is shared beyond one object and not just within
  // one menu.
  SkiffwiseSyncExtension other(platform, fileSystem, fileSystem);
  const auto secondMenu = other.menu(0);
  ASSERT_TRUE(firstMenu && secondMenu);
  // A leaf root, a branch item and a branch's own item all show the one icon.
  const auto& leaf = destinationMenu(firstMenu).items[1]->image;
  const auto& branch = destinationMenu(secondMenu).items[0]->image;
  const auto& own = destinationMenu(secondMenu).items[0]->submenu->items[0]->image;
  EXPECT_NE(leaf, nullptr);
  // Compares the image pointers, so an equal but separate copy would fail.
  EXPECT_EQ(leaf, branch);
  EXPECT_EQ(branch, own);
  EXPECT_EQ(platform.folderIconsMade, 1u);
}

}  // namespace
}  // namespace skiffwise
