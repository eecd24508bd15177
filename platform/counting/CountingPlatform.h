#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Platform.h"

namespace skiffwise {

// Menus for measuring the extension's own cost: made, filled and counted,
// but nothing of them kept: an item added to a menu is dropped at once.
// Every other call goes to the platform given.
class CountingPlatform final : public Platform {
 public:
  // rest must outlive this platform, and this platform every menu it made.
  explicit CountingPlatform(Platform& rest) : rest_(rest) {}
  CountingPlatform(const CountingPlatform&) = delete;
  CountingPlatform& operator=(const CountingPlatform&) = delete;

  struct Counts {
    std::size_t menus = 0;
    // Separators included.
    std::size_t items = 0;
    std::size_t tags = 0;
    // Every call that makes, sets or adds.
    std::size_t calls = 0;
  };
  Counts counts;

  // The levels of menus in the tree whose top menu is menu, one that this
  // platform made: 1 for a menu without submenus. Counted as the tree is
  // built, so a submenu must be attached before its item is added.
  [[nodiscard]] static std::size_t levels(const Menu& menu);

  void setDirectoryURLs(const std::vector<FileURL>& urls) override { rest_.setDirectoryURLs(urls); }
  std::optional<std::vector<FileURL>> selectedItemURLs() override { return rest_.selectedItemURLs(); }

  std::unique_ptr<Menu> makeMenu(std::string_view title) override;
  std::unique_ptr<MenuItem> makeItem(std::string_view title, Action action,
                                     std::string_view keyEquivalent) override;
  std::unique_ptr<MenuItem> makeSeparatorItem() override;
  std::shared_ptr<const Image> systemSymbolImage(std::string_view name) override {
    return rest_.systemSymbolImage(name);
  }
  const std::shared_ptr<const Image>& folderIcon() override { return rest_.folderIcon(); }

  std::optional<UserDatabaseEntry> userDatabaseEntry() override { return rest_.userDatabaseEntry(); }
  std::string processHomeDirectory() override { return rest_.processHomeDirectory(); }
  std::optional<std::string> environmentDataHome() override { return rest_.environmentDataHome(); }
  std::size_t runningApplicationCount(std::string_view bundleIdentifier) override {
    return rest_.runningApplicationCount(bundleIdentifier);
  }
  FileURL mainBundleURL() override { return rest_.mainBundleURL(); }
  void openApplication(const FileURL& application, bool activates,
                       std::function<void()> completionHandler) override {
    rest_.openApplication(application, activates, std::move(completionHandler));
  }
  void log(std::string_view line) override { rest_.log(line); }

 private:
  Platform& rest_;
};

}  // namespace skiffwise
