#pragma once

#import <Foundation/Foundation.h>

#include "platform/Platform.h"

namespace skiffwise {

// The platform on the Finder Sync framework, AppKit and Foundation.
class MacPlatform final : public Platform {
 public:
  // target: the principal object, which every selectable item targets. Held
  // weakly, since the principal object owns this platform.
  explicit MacPlatform(id target) : target_(target) {}

  void setDirectoryURLs(const std::vector<FileURL>& urls) override;
  std::optional<std::vector<FileURL>> selectedItemURLs() override;

  std::unique_ptr<Menu> makeMenu(std::string_view title) override;
  std::unique_ptr<MenuItem> makeItem(std::string_view title, Action action,
                                     std::string_view keyEquivalent) override;
  std::unique_ptr<MenuItem> makeSeparatorItem() override;
  std::shared_ptr<const Image> systemSymbolImage(std::string_view name) override;
  // One image for the process, shared by every MacPlatform: the system may
  // make the principal object more than once.
  const std::shared_ptr<const Image>& folderIcon() override;

  std::optional<UserDatabaseEntry> userDatabaseEntry() override;
  std::string processHomeDirectory() override;
  // macOS keeps the exchange directory under Library, whatever the environment says.
  std::optional<std::string> environmentDataHome() override { return std::nullopt; }

  std::size_t runningApplicationCount(std::string_view bundleIdentifier) override;
  FileURL mainBundleURL() override;
  void openApplication(const FileURL& application, bool activates,
                       std::function<void()> completionHandler) override;

  void log(std::string_view line) override;

 private:
  __weak id target_;
};

}  // namespace skiffwise
