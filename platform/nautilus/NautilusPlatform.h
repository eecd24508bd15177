#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace skiffwise::nautilus {

// The platform of one menu that Nautilus asked for: its selection, its
// items, and the host, reached by its session-bus name.
class NautilusPlatform final : public Platform {
 public:
  NautilusPlatform(std::vector<FileURL> selection, std::string_view busName);

  // Nautilus asks every menu provider about every selection.
  void setDirectoryURLs(const std::vector<FileURL>& /*urls*/) override {}
  std::optional<std::vector<FileURL>> selectedItemURLs() override { return selection_; }

  std::unique_ptr<Menu> makeMenu(std::string_view title) override;
  std::unique_ptr<MenuItem> makeItem(std::string_view title, Action action,
                                     std::string_view keyEquivalent) override;
  std::unique_ptr<MenuItem> makeSeparatorItem() override;
  // Nautilus 43 draws no icons in its menus.
  std::shared_ptr<const Image> systemSymbolImage(std::string_view /*name*/) override { return nullptr; }
  const std::shared_ptr<const Image>& folderIcon() override { return noIcon_; }

  std::optional<UserDatabaseEntry> userDatabaseEntry() override;
  std::string processHomeDirectory() override;
  std::optional<std::string> environmentDataHome() override;

  // Starting the service is a no-op while its name has an owner, so no
  // look-up comes first.
  std::size_t runningApplicationCount(std::string_view /*bundleIdentifier*/) override { return 0; }
  // No bundle holds the module: the host is found by its bus name.
  FileURL mainBundleURL() override { return FileURL::fromPath("/", true); }
  // Starts the host by its bus name, whatever the URL; a started service
  // never comes to the front of its own accord.
  void openApplication(const FileURL& application, bool activates,
                       std::function<void()> completionHandler) override;

  // Through GLib's log, in the domain "SkiffwiseSync".
  void log(std::string_view line) override;

 private:
  std::vector<FileURL> selection_;
  std::string busName_;
  const std::shared_ptr<const Image> noIcon_;
};

}  // namespace skiffwise::nautilus
