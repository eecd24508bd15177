#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace skiffwise {

// An image the stand-in hands out: "folder" or "symbol:<name>".
class StandInImage final : public Image {
 public:
  explicit StandInImage(std::string name) : identity(std::move(name)) {}
  const std::string identity;
};

class StandInMenu;

// A menu holds its items and an item its submenu; each keeps its own copy
// of its titles, so nothing in a menu refers to what it was built from.
class StandInMenuItem final : public MenuItem {
 public:
  void setImage(const std::shared_ptr<const Image>& value) override { image = value; }
  void setAction(Action value) override { action = value; }
  void setTargetToExtension() override { targetSet = true; }
  void setTag(std::int64_t value) override { tagValue = value; }
  void setSubmenu(std::unique_ptr<Menu> menu) override;
  std::int64_t tag() const override { return tagValue.value_or(0); }

  bool separator = false;
  std::string title;
  // Recorded only when not empty.
  std::string keyEquivalent;
  std::shared_ptr<const Image> image;
  Action action = Action::none;
  bool targetSet = false;
  std::optional<std::int64_t> tagValue;
  std::unique_ptr<StandInMenu> submenu;
};

class StandInMenu final : public Menu {
 public:
  void addItem(std::unique_ptr<MenuItem> item) override;

  std::string title;
  // In the order they were added.
  std::vector<std::unique_ptr<StandInMenuItem>> items;
};

// An in-memory platform that records every call for tests and the
// stand-in Finder to inspect.
class StandInPlatform final : public Platform {
 public:
  void setDirectoryURLs(const std::vector<FileURL>& urls) override { directoryURLSets.push_back(urls); }
  std::optional<std::vector<FileURL>> selectedItemURLs() override {
    ++selectionReads;
    return selection;
  }

  std::unique_ptr<Menu> makeMenu(std::string_view title) override;
  std::unique_ptr<MenuItem> makeItem(std::string_view title, Action action,
                                     std::string_view keyEquivalent) override;
  std::unique_ptr<MenuItem> makeSeparatorItem() override;
  std::shared_ptr<const Image> systemSymbolImage(std::string_view name) override;
  // One for each stand-in, since a test may make several in one process.
  const std::shared_ptr<const Image>& folderIcon() override;

  std::optional<UserDatabaseEntry> userDatabaseEntry() override;
  std::string processHomeDirectory() override { return processHome; }
  std::optional<std::string> environmentDataHome() override { return dataHome; }

  std::size_t runningApplicationCount(std::string_view bundleIdentifier) override;
  FileURL mainBundleURL() override { return bundleURL; }
  void openApplication(const FileURL& application, bool activates,
                       std::function<void()> completionHandler) override;

  void log(std::string_view line) override { logLines.emplace_back(line); }

  // What the stand-in answers.
  enum class UserDatabase { real, entryWithHome, entryWithoutHome, noEntry };
  UserDatabase userDatabase = UserDatabase::real;
  std::string userDatabaseHome;
  std::string processHome;
  // What the environment's XDG_DATA_HOME holds; unset unless a test or the
  // stand-in Finder gives one.
  std::optional<std::string> dataHome;
  bool symbolImagesAvailable = true;
  // Items made before the next one fails as if memory ran out; unset, none fails.
  std::optional<std::size_t> itemsBeforeAllocationFailure;
  std::optional<std::vector<FileURL>> selection;
  std::map<std::string, std::size_t, std::less<>> runningApplications;
  FileURL bundleURL =
      FileURL::fromPath("/Applications/Skiffwise.app/Contents/PlugIns/SkiffwiseSync.appex", true);

  // What the stand-in saw.
  struct OpenRequest {
    FileURL application;
    bool activates = false;
    bool completionHandler = false;
  };
  std::vector<std::vector<FileURL>> directoryURLSets;
  std::size_t userDatabaseLookups = 0;
  std::size_t selectionReads = 0;
  std::vector<OpenRequest> openRequests;
  std::vector<std::string> logLines;
  std::size_t folderIconsMade = 0;

 private:
  std::shared_ptr<const Image> folderIcon_;
};

}  // namespace skiffwise
