#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/UserDatabase.h"
#include "platform/FileURL.h"
#include "platform/Menu.h"

namespace skiffwise {

// The Finder Sync framework, AppKit and the Foundation facilities that the
// extension calls, and nothing more.
class Platform {
 public:
  virtual ~Platform() = default;

  // Finder Sync controller.
  virtual void setDirectoryURLs(const std::vector<FileURL>& urls) = 0;
  virtual std::optional<std::vector<FileURL>> selectedItemURLs() = 0;

  // Menus and images.
  virtual std::unique_ptr<Menu> makeMenu(std::string_view title) = 0;
  virtual std::unique_ptr<MenuItem> makeItem(std::string_view title, Action action,
                                             std::string_view keyEquivalent) = 0;
  virtual std::unique_ptr<MenuItem> makeSeparatorItem() = 0;
  virtual std::shared_ptr<const Image> systemSymbolImage(std::string_view name) = 0;
  // The workspace's icon for the folder content type, sized 16 by 16 points.
  virtual std::shared_ptr<const Image> makeFolderIcon() = 0;

  // Home directory sources.
  virtual std::optional<UserDatabaseEntry> userDatabaseEntry() = 0;
  virtual std::string processHomeDirectory() = 0;

  // Host application.
  virtual std::size_t runningApplicationCount(std::string_view bundleIdentifier) = 0;
  virtual FileURL mainBundleURL() = 0;
  // Returns at once; the outcome is never reported.
  virtual void openApplicationInBackground(const FileURL& application) = 0;

  // One whole line, written verbatim.
  virtual void log(std::string_view line) = 0;
};

}  // namespace skiffwise
