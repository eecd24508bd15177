#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"
#include "platform/standin/StandInArena.h"

namespace skiffwise {

// An image the stand-in hands out: "folder" or "symbol:<name>".
class StandInImage final : public Image {
 public:
  explicit StandInImage(std::string name) : identity(std::move(name)) {}
  const std::string identity;
};

class StandInMenu;

// Items and menus live in a StandInArena, with their titles: nothing in a
// menu refers to what it was built from. A menu holds its items and an
// item its submenu; the arena frees them all at once.
class StandInMenuItem final : public MenuItem {
 public:
  void setImage(const std::shared_ptr<const Image>& value) override;
  void setAction(Action value) override { action = value; }
  void setTargetToExtension() override { targetSet = true; }
  void setTag(std::int64_t value) override { tagValue = value; }
  void setSubmenu(std::unique_ptr<Menu> menu) override;
  std::int64_t tag() const override { return tagValue.value_or(0); }

  // Dropping an item that no menu holds lets its arena go.
  static void operator delete(StandInMenuItem* item, std::destroying_delete_t);

  bool separator = false;
  std::string_view title;
  // Recorded only when not empty.
  std::string_view keyEquivalent;
  const Image* image = nullptr;
  Action action = Action::none;
  bool targetSet = false;
  std::optional<std::int64_t> tagValue;
  StandInMenu* submenu = nullptr;

 private:
  friend class StandInPlatform;
  friend class StandInMenu;
  explicit StandInMenuItem(StandInArena& arena) : arena_(arena) {}

  StandInArena& arena_;
  StandInMenuItem* next_ = nullptr;
};

class StandInMenu final : public Menu {
 public:
  void addItem(std::unique_ptr<MenuItem> item) override;

  static void operator delete(StandInMenu* menu, std::destroying_delete_t);

  // The items in the order they were added.
  class Items {
   public:
    class iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = StandInMenuItem*;
      using difference_type = std::ptrdiff_t;
      using pointer = StandInMenuItem* const*;
      using reference = StandInMenuItem* const&;

      iterator() = default;
      reference operator*() const { return at_; }
      iterator& operator++() {
        at_ = at_->next_;
        return *this;
      }
      friend bool operator==(iterator, iterator) = default;

     private:
      friend class Items;
      explicit iterator(StandInMenuItem* at) : at_(at) {}
      StandInMenuItem* at_ = nullptr;
    };

    [[nodiscard]] iterator begin() const { return iterator(first_); }
    [[nodiscard]] iterator end() const { return {}; }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] StandInMenuItem* front() const { return first_; }
    // Walks the list; throws std::out_of_range past the last item.
    [[nodiscard]] StandInMenuItem* at(std::size_t index) const;
    [[nodiscard]] StandInMenuItem* operator[](std::size_t index) const { return at(index); }

   private:
    friend class StandInMenu;
    StandInMenuItem* first_ = nullptr;
    StandInMenuItem* last_ = nullptr;
    std::size_t size_ = 0;
  };

  std::string_view title;
  Items items;

 private:
  friend class StandInPlatform;
  explicit StandInMenu(StandInArena& arena) : arena_(arena) {}

  StandInArena& arena_;
};

// An in-memory platform that records every call for tests and the
// stand-in Finder to inspect.
class StandInPlatform final : public Platform {
 public:
  // Folder icons made in this process, by any stand-in.
  static std::size_t folderIconsMade() { return folderIconsMade_.load(); }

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
  std::shared_ptr<const Image> makeFolderIcon() override;

  std::optional<UserDatabaseEntry> userDatabaseEntry() override;
  std::string processHomeDirectory() override { return processHome; }
  std::optional<std::string> environmentDataHome() override { return dataHome; }

  std::size_t runningApplicationCount(std::string_view bundleIdentifier) override;
  FileURL mainBundleURL() override { return bundleURL; }
  void openApplication(const FileURL& application, bool activates,
                       std::function<void()> completionHandler) override;

  void log(std::string_view line) override { logLines.emplace_back(line); }

  StandInPlatform() = default;
  StandInPlatform(const StandInPlatform&) = delete;
  StandInPlatform& operator=(const StandInPlatform&) = delete;
  ~StandInPlatform() override;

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

 private:
  // Where the objects of the menus being built come from: one arena while
  // any of them lives, a new one for the next menu after.
  StandInArena& arena();
  std::unique_ptr<StandInMenuItem> placeItem();

  static inline std::atomic<std::size_t> folderIconsMade_{0};
  StandInArena* arena_ = nullptr;
};

}  // namespace skiffwise
