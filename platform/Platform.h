#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileURL.h"
#include "platform/Menu.h"
#include "platform/UserDatabaseEntry.h"

namespace skiffwise {

// The Finder Sync framework, AppKit and the Foundation facilities that the
// extension calls, and nothing more. Menus, items and images handed to a
// platform must be ones that the same platform made. No operation throws
// except std::bad_alloc.
class Platform {
 public:
  virtual ~Platform() = default;

  // Finder Sync controller.
  // Finder consults the extension for items in these folders from now on.
  virtual void setDirectoryURLs(const std::vector<FileURL>& urls) = 0;
  // The URLs of the items selected in Finder, in Finder's order; none when
  // the controller gives no list, which the caller treats as empty.
  [[nodiscard]] virtual std::optional<std::vector<FileURL>> selectedItemURLs() = 0;

  // Menus and images. Each maker gives a new object that the caller owns.
  [[nodiscard]] virtual std::unique_ptr<Menu> makeMenu(std::string_view title) = 0;
  [[nodiscard]] virtual std::unique_ptr<MenuItem> makeItem(std::string_view title, Action action,
                                                           std::string_view keyEquivalent) = 0;
  [[nodiscard]] virtual std::unique_ptr<MenuItem> makeSeparatorItem() = 0;
  // The system's symbol image of that name, or none when it has no such symbol.
  [[nodiscard]] virtual std::shared_ptr<const Image> systemSymbolImage(std::string_view name) = 0;
  // The workspace's icon for the folder content type, sized 16 by 16 points:
  // made at the first call, then the same image at every call for as long
  // as the platform lives. Handed out by reference, so that the items that
  // show it need no count of their own.
  [[nodiscard]] virtual const std::shared_ptr<const Image>& folderIcon() = 0;

  // Home directory sources.
  // The entry of the process's real user, or none when the database has none.
  [[nodiscard]] virtual std::optional<UserDatabaseEntry> userDatabaseEntry() = 0;
  // The process's own home directory (in the sandbox, its container).
  [[nodiscard]] virtual std::string processHomeDirectory() = 0;
  // The environment's XDG_DATA_HOME as given, or none when it is unset; only
  // the rule off macOS consults it.
  [[nodiscard]] virtual std::optional<std::string> environmentDataHome() = 0;

  // Host application.
  // How many applications with that bundle identifier run; 0 when none.
  [[nodiscard]] virtual std::size_t runningApplicationCount(std::string_view bundleIdentifier) = 0;
  // The URL of the extension's own bundle.
  [[nodiscard]] virtual FileURL mainBundleURL() = 0;
  // Asks the workspace to open the application at that URL, brought to the
  // front only if activates. Returns at once; completionHandler, when given,
  // runs once the platform knows the outcome, and an open that fails is
  // otherwise never reported.
  virtual void openApplication(const FileURL& application, bool activates,
                               std::function<void()> completionHandler) = 0;

  // Writes line to the system log as one whole line, verbatim: nothing in
  // it is taken as a format directive.
  virtual void log(std::string_view line) = 0;
};

}  // namespace skiffwise
