#include "platform/macos/MacPlatform.h"

#import <AppKit/AppKit.h>
#import <FinderSync/FinderSync.h>
#import <UniformTypeIdentifiers/UniformTypeIdentifiers.h>

#include "platform/macos/MacMenu.h"
#include "platform/macos/StringBridge.h"
#include "platform/posix/RealUserDatabase.h"

namespace skiffwise {

namespace {

// The absolute string is ASCII, percent-encoded; a path whose bytes are not
// UTF-8 thus reaches FileURL::path(), which gives none for it.
FileURL fileURL(NSURL* url) { return FileURL::fromText(toUTF8(url.absoluteString)); }

NSURL* nsURL(const FileURL& url) { return [NSURL URLWithString:toNSString(url.text())]; }

}  // namespace

void MacPlatform::setDirectoryURLs(const std::vector<FileURL>& urls) {
  NSMutableSet<NSURL*>* directories = [[NSMutableSet alloc] init];
  for (const FileURL& url : urls) {
    if (NSURL* directory = nsURL(url)) [directories addObject:directory];
  }
  [FIFinderSyncController defaultController].directoryURLs = directories;
}

std::optional<std::vector<FileURL>> MacPlatform::selectedItemURLs() {
  NSArray<NSURL*>* selected = [[FIFinderSyncController defaultController] selectedItemURLs];
  if (selected == nil) return std::nullopt;
  std::vector<FileURL> urls;
  urls.reserve(selected.count);
  for (NSURL* url in selected) urls.push_back(fileURL(url));
  return urls;
}

std::unique_ptr<Menu> MacPlatform::makeMenu(std::string_view title) {
  return std::make_unique<MacMenu>([[NSMenu alloc] initWithTitle:toNSString(title)]);
}

std::unique_ptr<MenuItem> MacPlatform::makeItem(std::string_view title, Action action,
                                                std::string_view keyEquivalent) {
  NSMenuItem* item = [[NSMenuItem alloc] initWithTitle:toNSString(title)
                                                action:selectorFor(action)
                                         keyEquivalent:toNSString(keyEquivalent)];
  return std::make_unique<MacMenuItem>(item, target_);
}

std::unique_ptr<MenuItem> MacPlatform::makeSeparatorItem() {
  return std::make_unique<MacMenuItem>([NSMenuItem separatorItem], target_);
}

std::shared_ptr<const Image> MacPlatform::systemSymbolImage(std::string_view name) {
  NSImage* image = [NSImage imageWithSystemSymbolName:toNSString(name) accessibilityDescription:nil];
  if (image == nil) return nullptr;
  return std::make_shared<MacImage>(image);
}

const std::shared_ptr<const Image>& MacPlatform::folderIcon() {
  // Made once, under the guard of a static's first use, and kept for the
  // life of the process.
  static const std::shared_ptr<const Image> icon = [] {
    NSImage* image = [[NSWorkspace sharedWorkspace] iconForContentType:UTTypeFolder];
    image.size = NSMakeSize(16, 16);
    return std::make_shared<MacImage>(image);
  }();
  return icon;
}

std::optional<UserDatabaseEntry> MacPlatform::userDatabaseEntry() { return lookUpRealUser(); }

std::string MacPlatform::processHomeDirectory() { return toUTF8(NSHomeDirectory()); }

std::size_t MacPlatform::runningApplicationCount(std::string_view bundleIdentifier) {
  return [NSRunningApplication runningApplicationsWithBundleIdentifier:toNSString(bundleIdentifier)].count;
}

FileURL MacPlatform::mainBundleURL() { return fileURL([NSBundle mainBundle].bundleURL); }

void MacPlatform::openApplication(const FileURL& application, bool activates,
                                  std::function<void()> completionHandler) {
  NSURL* url = nsURL(application);
  if (url == nil) return;
  NSWorkspaceOpenConfiguration* configuration = [NSWorkspaceOpenConfiguration configuration];
  configuration.activates = activates ? YES : NO;
  void (^handler)(NSRunningApplication*, NSError*) = nil;
  if (completionHandler) {
    handler = ^(NSRunningApplication*, NSError*) {
      completionHandler();
    };
  }
  [[NSWorkspace sharedWorkspace] openApplicationAtURL:url
                                        configuration:configuration
                                    completionHandler:handler];
}

void MacPlatform::log(std::string_view line) { NSLog(@"%@", toNSString(line)); }

}  // namespace skiffwise
