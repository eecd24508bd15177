// The macOS adapter on the real frameworks: what MacPlatform and its
// wrappers hand AppKit and Foundation, and what they make of what comes back.
//
// The Finder Sync controller works only inside an extension process that
// Finder talks to, so +defaultController gives a recording object; opening
// an application would launch it, so the workspace's open call is recorded
// instead.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#import <AppKit/AppKit.h>
#import <FinderSync/FinderSync.h>
#import <UniformTypeIdentifiers/UniformTypeIdentifiers.h>
#import <objc/runtime.h>

#include "platform/macos/MacMenu.h"
#include "platform/macos/MacPlatform.h"
#include "platform/macos/StringBridge.h"
#include "tests/TemporaryDirectory.h"
#import "tests/macos/FrameworkStandIns.h"

namespace skiffwise {
namespace {

// Every content type that the workspace was asked an icon for, from before
// the first test on: the process makes its folder icon once, in whichever
// test first needs it.
class IconTypes final : public testing::Environment {
 public:
  static std::vector<UTType*>& asked() {
    static std::vector<UTType*> types;
    return types;
  }

  void SetUp() override {
    Method method = class_getInstanceMethod([NSWorkspace class], @selector(iconForContentType:));
    using Original = NSImage* (*)(id, SEL, UTType*);
    const auto original = reinterpret_cast<Original>(method_getImplementation(method));
    recording_.emplace(method, ^NSImage*(id workspace, UTType* type) {
      asked().push_back(type);
      return original(workspace, @selector(iconForContentType:), type);
    });
  }
  void TearDown() override { recording_.reset(); }

 private:
  std::optional<Substitution> recording_;
};

[[maybe_unused]] testing::Environment* const iconTypes = testing::AddGlobalTestEnvironment(new IconTypes);

NSMenuItem* nsItem(const std::unique_ptr<MenuItem>& item) {
  return static_cast<const MacMenuItem&>(*item).nsItem();
}

NSMenu* nsMenu(const std::unique_ptr<Menu>& menu) { return static_cast<const MacMenu&>(*menu).nsMenu(); }

NSImage* nsImage(const std::shared_ptr<const Image>& image) {
  return static_cast<const MacImage&>(*image).nsImage();
}

// What work writes to standard error. NSLog writes there too while it is a
// regular file.
std::string standardErrorOf(const std::function<void()>& work) {
  std::string path = temporaryPattern("skiffwise-stderr");
  const int file = mkstemp(path.data());
  if (file < 0) return "mkstemp failed";
  unlink(path.c_str());
  const int saved = dup(STDERR_FILENO);
  dup2(file, STDERR_FILENO);
  work();
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string written;
  char buffer[4096];
  off_t offset = 0;
  for (ssize_t n; (n = pread(file, buffer, sizeof buffer, offset)) > 0; offset += n) {
    written.append(buffer, static_cast<std::size_t>(n));
  }
  close(file);
  return written;
}

class MacAdapter : public testing::Test {
 protected:
  // Stands for the principal object, which the platform holds weakly.
  NSObject* principal = [[NSObject alloc] init];
  MacPlatform platform{principal};
};

TEST_F(MacAdapter, SelectableItemsCarryTitleActionTargetTagAndNoKeyEquivalent) {
  const struct {
    std::string title;
    std::int64_t tag;
    // The builder gives a leaf its action after making it, its parent's own
    // item at once.
    bool actionAtOnce;
  } cases[] = {
      {"Work", 0, true},
      {"Grüße 日本", 1, false},
      {"", INT64_MAX, false},
  };
  for (const auto& c : cases) {
    auto item = platform.makeItem(c.title, c.actionAtOnce ? Action::destinationChosen : Action::none, "");
    if (!c.actionAtOnce) item->setAction(Action::destinationChosen);
    item->setTargetToExtension();
    item->setTag(c.tag);

    NSMenuItem* made = nsItem(item);
    EXPECT_EQ(toUTF8(made.title), c.title);
    EXPECT_TRUE(made.action == @selector(destinationChosen:)) << c.title;
    EXPECT_TRUE(made.target == principal) << c.title;
    EXPECT_EQ(made.tag, c.tag);
    EXPECT_EQ(made.keyEquivalent.length, 0u) << c.title;
    // A choice reads the tag back from the item the platform sends.
    EXPECT_EQ(MacMenuItem(made, principal).tag(), c.tag);
  }
}

TEST_F(MacAdapter, TheEntryItemHasNoActionAndNoTarget) {
  NSMenuItem* entry = nsItem(platform.makeItem("Skiffwise", Action::none, ""));
  EXPECT_TRUE(entry.action == nullptr);
  EXPECT_TRUE(entry.target == nil);
  EXPECT_EQ(entry.keyEquivalent.length, 0u);
}

TEST_F(MacAdapter, MenusHoldTheirItemsInOrderWithSeparatorsAndSubmenus) {
  auto submenu = platform.makeMenu("Work");
  submenu->addItem(platform.makeItem("Work", Action::destinationChosen, ""));
  submenu->addItem(platform.makeSeparatorItem());
  submenu->addItem(platform.makeItem("Invoices", Action::destinationChosen, ""));
  NSMenu* work = nsMenu(submenu);
  auto parent = platform.makeItem("Work", Action::none, "");
  NSMenuItem* parentItem = nsItem(parent);
  parent->setSubmenu(std::move(submenu));
  auto top = platform.makeMenu("Skiffwise");
  top->addItem(std::move(parent));

  EXPECT_EQ(toUTF8(nsMenu(top).title), "Skiffwise");
  ASSERT_EQ(nsMenu(top).itemArray.count, 1u);
  EXPECT_TRUE(nsMenu(top).itemArray[0] == parentItem);
  EXPECT_TRUE(parentItem.submenu == work);
  EXPECT_EQ(toUTF8(work.title), "Work");
  NSArray<NSMenuItem*>* items = work.itemArray;
  ASSERT_EQ(items.count, 3u);
  EXPECT_EQ(toUTF8(items[0].title), "Work");
  EXPECT_FALSE(items[0].separatorItem);
  EXPECT_TRUE(items[1].separatorItem);
  EXPECT_EQ(toUTF8(items[2].title), "Invoices");
  EXPECT_FALSE(items[2].separatorItem);
}

TEST_F(MacAdapter, OneFolderIconOfSixteenPointsServesEveryItemOfTheProcess) {
  const auto& icon = platform.folderIcon();
  ASSERT_NE(icon, nullptr);
  NSImage* image = nsImage(icon);
  ASSERT_TRUE(image != nil);
  EXPECT_EQ(image.size.width, 16.0);
  EXPECT_EQ(image.size.height, 16.0);
  // The workspace's icon for folders, not for another type.
  ASSERT_FALSE(IconTypes::asked().empty());
  for (UTType* type : IconTypes::asked()) EXPECT_TRUE([type isEqual:UTTypeFolder]);
  // A second principal object's platform shows the very same image.
  NSObject* otherPrincipal = [[NSObject alloc] init];
  MacPlatform other{otherPrincipal};
  ASSERT_NE(other.folderIcon(), nullptr);
  EXPECT_TRUE(nsImage(other.folderIcon()) == image);

  auto first = platform.makeItem("Work", Action::destinationChosen, "");
  auto second = platform.makeItem("Photos", Action::destinationChosen, "");
  first->setImage(icon);
  second->setImage(icon);
  EXPECT_TRUE(nsItem(first).image == image);
  EXPECT_TRUE(nsItem(second).image == image);
}

TEST_F(MacAdapter, TheEntrySymbolIsShownAndAnUnknownOneLeavesNoImage) {
  auto entry = platform.makeItem("Skiffwise", Action::none, "");
  const auto symbol = platform.systemSymbolImage("arrowtriangle.down.square");
  ASSERT_NE(symbol, nullptr);
  entry->setImage(symbol);
  EXPECT_TRUE(nsItem(entry).image == nsImage(symbol));

  const auto unknown = platform.systemSymbolImage("skiffwise.no-such-symbol");
  EXPECT_EQ(unknown, nullptr);
  entry->setImage(unknown);
  EXPECT_TRUE(nsItem(entry).image == nil);
}

TEST(MacStrings, TextsCrossToNSStringAndBack) {
  const struct {
    std::string text;
    // nil where a literal cannot say it.
    NSString* expected;
    NSUInteger utf16Length;
    std::string back;
  } cases[] = {
      {"Skiffwise", @"Skiffwise", 9, "Skiffwise"},
      {"Grüße 日本 🙂", @"Grüße 日本 🙂", 11, "Grüße 日本 🙂"},
      {"", @"", 0, ""},
      {std::string("a\0b", 3), nil, 3, std::string("a\0b", 3)},
      {"a\xFF-b", @"a\uFFFD-b", 4, "a\uFFFD-b"},
  };
  for (const auto& c : cases) {
    NSString* text = toNSString(c.text);
    ASSERT_TRUE(text != nil) << c.back;
    EXPECT_EQ(text.length, c.utf16Length) << c.back;
    if (c.expected != nil) EXPECT_TRUE([text isEqualToString:c.expected]) << c.back;
    EXPECT_EQ(toUTF8(text), c.back);
  }
  EXPECT_EQ(toUTF8(nil), "");
}

class MacFinderSync : public MacAdapter {
 protected:
  RecordedController finder;
  RecordingController* const controller = finder.controller;
};

TEST_F(MacFinderSync, SelectedURLsGiveThePathsThatNSURLGives) {
  NSArray<NSURL*>* selected = @[
    [NSURL fileURLWithPath:@"/Users/me/a b/100%/#1?.txt"],
    [NSURL fileURLWithPath:@"/Users/me/Grüße/日本" isDirectory:YES],
    [NSURL URLWithString:@"file:///"],
  ];
  controller.selectedItemURLs = selected;
  const auto urls = platform.selectedItemURLs();
  ASSERT_TRUE(urls);
  ASSERT_EQ(urls->size(), selected.count);
  for (NSUInteger i = 0; i < selected.count; ++i) {
    EXPECT_EQ((*urls)[i].path(), toUTF8(selected[i].path)) << (*urls)[i].text();
  }
  EXPECT_EQ(urls->back().path(), "/");
}

TEST_F(MacFinderSync, NoSelectionIsNone) {
  controller.selectedItemURLs = nil;
  EXPECT_FALSE(platform.selectedItemURLs().has_value());
}

TEST_F(MacFinderSync, TheDirectoryURLsReachTheControllerAsFileURLs) {
  platform.setDirectoryURLs({FileURL::fromPath("/", true)});
  ASSERT_EQ(controller.directoryURLs.count, 1u);
  NSURL* root = controller.directoryURLs.anyObject;
  EXPECT_TRUE(root.fileURL);
  EXPECT_EQ(toUTF8(root.path), "/");
}

class MacWorkspace : public MacAdapter {
 protected:
  RecordedOpening workspace;
  RecordedOpening::Opened& opened = workspace.opened;
};

TEST_F(MacWorkspace, AnApplicationOpensAtItsURLActivatedOnlyWhenAsked) {
  const struct {
    std::string path;
    bool activates;
    bool completionHandler;
  } cases[] = {
      {"/Applications/Skiffwise.app", false, false},
      {"/Users/me/a b/100%/#1?/Grüße 日本.app", false, true},
      {"/Applications/Skiffwise.app", true, false},
  };
  for (const auto& c : cases) {
    opened = {};
    int completions = 0;
    std::function<void()> handler;
    if (c.completionHandler) handler = [&] { ++completions; };
    platform.openApplication(FileURL::fromPath(c.path, true), c.activates, handler);

    ASSERT_EQ(opened.calls, 1) << c.path;
    EXPECT_TRUE(opened.url.fileURL) << c.path;
    EXPECT_EQ(toUTF8(opened.url.path), c.path);
    ASSERT_TRUE(opened.configuration != nil) << c.path;
    EXPECT_EQ(opened.configuration.activates, c.activates) << c.path;
    ASSERT_EQ(opened.completionHandler != nil, c.completionHandler) << c.path;
    if (c.completionHandler) opened.completionHandler(nil, nil);
    EXPECT_EQ(completions, c.completionHandler ? 1 : 0) << c.path;
  }
}

TEST_F(MacAdapter, LogLinesReachStandardErrorVerbatim) {
  const std::string line = "SkiffwiseSync: %@ %n %s %% Grüße";
  const std::string written = standardErrorOf([&] { platform.log(line); });
  EXPECT_NE(written.find(line + "\n"), std::string::npos) << written;
}

}  // namespace
}  // namespace skiffwise
