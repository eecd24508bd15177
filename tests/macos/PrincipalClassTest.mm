// The principal class as the system makes it, by name, with the menus it
// serves Finder, the choice it takes, and the C++ failures it keeps inside:
// an exception that left an Objective-C method would end Finder's extension
// process.

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#import <AppKit/AppKit.h>
#import <FinderSync/FinderSync.h>

#include "exchange/FileSystem.h"
#include "exchange/MoveRequest.h"
#include "exchange/RandomSource.h"
#import "frontends/finder/SkiffwiseSyncExtensionPeers.h"
#include "platform/macos/StringBridge.h"
#import "tests/macos/FrameworkStandIns.h"

namespace skiffwise {
namespace {

// The extension's files as a peer: every read gives the snapshot, every
// request written is kept, and each call throws std::bad_alloc, as when
// memory runs out, while failing is set.
class PeerFiles final : public FileSystem, public RandomSource {
 public:
  std::variant<WholeFile, FileFault> readWholeFile(const std::string&, std::uint64_t) override {
    failIfAsked();
    FileStatus status;
    status.kind = FileKind::regular;
    status.size = snapshot.size();
    status.permissions = 0600;
    status.ownedByUser = true;
    return WholeFile{ByteBuffer::copyOf(snapshot), status, status};
  }
  std::optional<FileFault> createFolderWithParents(const std::string&) override {
    failIfAsked();
    return std::nullopt;
  }
  std::optional<FileFault> writeNewFileAtomically(const std::string&, const std::string&,
                                                  std::string_view bytes) override {
    failIfAsked();
    written.emplace_back(bytes);
    return std::nullopt;
  }
  bool fillRandom(std::span<unsigned char> bytes) override {
    failIfAsked();
    for (auto& byte : bytes) byte = static_cast<unsigned char>(++drawn);
    return true;
  }

  std::string snapshot =
      R"({"generated":"2026-12-18T09:00:00Z","roots":[{"name":"Work","path":"/Users/me/Work","children":[]},)"
      R"({"name":"Photos","path":"/Users/me/Photos","children":[)"
      R"({"name":"2026","path":"/Users/me/Photos/2026","children":[]}]}]})";
  bool failing = false;
  std::vector<std::string> written;

 private:
  void failIfAsked() const {
    if (failing) throw std::bad_alloc();
  }

  unsigned drawn = 0;
};

// Finder's menu kinds: for selected items, for the folder shown, for the
// sidebar, for the toolbar item.
constexpr FIMenuKind kForItems = FIMenuKind(0);
constexpr FIMenuKind kOtherKinds[] = {FIMenuKind(1), FIMenuKind(2), FIMenuKind(3)};

// The destination items of the menu for selected items, by title: the
// entry's submenu holds the roots.
NSMenuItem* destination(NSMenu* menu, const std::string& title) {
  if (menu == nil || menu.itemArray.count != 1) return nil;
  for (NSMenuItem* item in menu.itemArray[0].submenu.itemArray) {
    if (toUTF8(item.title) == title) return item;
  }
  return nil;
}

class MacPrincipal : public testing::Test {
 protected:
  MacPrincipal() { finder.controller.selectedItemURLs = @[ [NSURL fileURLWithPath:@"/Users/me/a b.txt"] ]; }

  // As NSExtensionMain makes it: the class named in the property list.
  static Class principalClass() { return NSClassFromString(@"SkiffwiseSyncExtension"); }

  SkiffwiseSyncExtension* overPeer() { return [[principalClass() alloc] initWithFiles:files random:files]; }

  RecordedController finder;
  RecordedOpening workspace;
  PeerFiles files;
};

TEST_F(MacPrincipal, TheSystemMakesItByNameAndItWatchesTheWholeFileSystem) {
  ASSERT_TRUE(principalClass() != nil);
  id principal = [[principalClass() alloc] init];
  ASSERT_TRUE(principal != nil);
  EXPECT_TRUE([principal isKindOfClass:[FIFinderSync class]]);
  ASSERT_EQ(finder.controller.directoryURLs.count, 1u);
  EXPECT_EQ(toUTF8(finder.controller.directoryURLs.anyObject.path), "/");
  // Over the user's own files, whatever they hold, only the menu for items.
  for (const FIMenuKind kind : kOtherKinds) {
    NSMenu* menu = nil;
    EXPECT_NO_THROW(menu = [principal menuForMenuKind:kind]);
    EXPECT_TRUE(menu == nil) << kind;
  }
}

TEST_F(MacPrincipal, ItServesTheMenuForSelectedItemsAloneAndAChoiceBecomesARequest) {
  SkiffwiseSyncExtension* principal = overPeer();
  ASSERT_TRUE(principal != nil);
  for (const FIMenuKind kind : kOtherKinds) EXPECT_TRUE([principal menuForMenuKind:kind] == nil) << kind;
  NSMenu* menu = [principal menuForMenuKind:kForItems];
  ASSERT_TRUE(menu != nil);
  EXPECT_EQ(toUTF8(menu.itemArray[0].title), "Skiffwise");
  NSMenuItem* work = destination(menu, "Work");
  ASSERT_TRUE(work != nil);
  EXPECT_TRUE(destination(menu, "Photos").submenu != nil);
  // What AppKit sends when the item is chosen.
  EXPECT_TRUE(work.target == principal);
  EXPECT_TRUE(work.action == @selector(destinationChosen:));
  [principal destinationChosen:work];
  ASSERT_EQ(files.written.size(), 1u);
  const auto request = readMoveRequest(files.written.front());
  ASSERT_TRUE(std::holds_alternative<MoveRequest>(request)) << files.written.front();
  EXPECT_EQ(std::get<MoveRequest>(request), (MoveRequest{"ask", "/Users/me/Work", {"/Users/me/a b.txt"}}));
}

TEST_F(MacPrincipal, NoExceptionLeavesItsMethods) {
  SkiffwiseSyncExtension* principal = overPeer();
  NSMenuItem* work = destination([principal menuForMenuKind:kForItems], "Work");
  ASSERT_TRUE(work != nil);
  files.failing = true;
  NSMenu* menu = nil;
  EXPECT_NO_THROW(menu = [principal menuForMenuKind:kForItems]);
  EXPECT_TRUE(menu == nil);
  EXPECT_NO_THROW([principal destinationChosen:work]);
  EXPECT_TRUE(files.written.empty());
  // Then, with memory again, it serves as before.
  files.failing = false;
  work = destination([principal menuForMenuKind:kForItems], "Work");
  ASSERT_TRUE(work != nil);
  [principal destinationChosen:work];
  EXPECT_EQ(files.written.size(), 1u);
}

// The system may make the principal object more than once in a process.
TEST_F(MacPrincipal, EveryPrincipalObjectShowsTheOneFolderIcon) {
  SkiffwiseSyncExtension* first = overPeer();
  SkiffwiseSyncExtension* second = overPeer();
  NSImage* firstIcon = destination([first menuForMenuKind:kForItems], "Work").image;
  NSImage* secondIcon = destination([second menuForMenuKind:kForItems], "Work").image;
  ASSERT_TRUE(firstIcon != nil);
  EXPECT_TRUE(secondIcon == firstIcon);
  EXPECT_TRUE(destination([second menuForMenuKind:kForItems], "Photos").image == firstIcon);
}

}  // namespace
}  // namespace skiffwise
