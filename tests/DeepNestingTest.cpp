/*
 * Builds snapshot documents nested very deeply and checks that the reader and the menu builder
 * neither overflow the stack nor give a wrong menu. One test hands million-level texts straight to
 * readSnapshot on the test's own thread. The fixture tests write a document into a temporary home,
 * then create an extension and ask it for a menu on a thread with a small stack. Whatever a
 * document needs must be on disk before that thread starts.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "exchange/ExchangeDirectory.h"
#include "exchange/Snapshot.h"
#include "extension/FinderSyncExtension.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/standin/StandInPlatform.h"
#include "tests/TemporaryDirectory.h"

namespace skiffwise {
namespace {

constexpr std::size_t kMillion = 1'000'000;
constexpr std::string_view kHead = R"({"generated":"2025-03-14T09:26:53Z","roots":[)";

std::string repeated(std::string_view part, std::size_t times) {
  std::string out;
  out.reserve(part.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += part;
  return out;
}

// Levels nodes named n0, n1, ... with paths /p0, /p1, ..., each the only
// child of the one above.
std::string nodeChain(std::size_t levels) {
  // Two levels give {"name":"n0",..,"children":[{"name":"n1",..,"children":[]}]} inside the roots
  // array. One "]}" per level closes its children and node, and the last "]}" closes roots and the
  // document.
  std::string out(kHead);
  for (std::size_t i = 0; i < levels; ++i) {
    const std::string n = std::to_string(i);
    out += R"({"name":"n)" + n + R"(","path":"/p)" + n + R"(","children":[)";
  }
  return out + repeated("]}", levels) + "]}";
}

std::string millionNodes() {
  // Well formed like nodeChain, but without numbers, so it can be made from one repeated part.
  return std::string(kHead) + repeated(R"({"name":"","path":"","children":[)", kMillion) +
         repeated("]}", kMillion) + "]}";
}

TEST(DeepNesting, AMillionLevelsAreUnreadableNotACrash) {
  // Some cases are well-formed JSON and one is cut off. The skipped members matter because a
  // reader can recurse while passing over a value it doesn't keep.
  const struct {
    const char* label;
    std::string document;
  } cases[] = {
      {"arrays", std::string(kMillion, '[') + std::string(kMillion, ']')},
      {"unclosed arrays", std::string(kMillion, '[')},
      {"objects in a skipped member", repeated(R"({"x":)", kMillion) + "1" + std::string(kMillion, '}')},
      {"arrays in a skipped member",
       std::string(kHead) + R"(],"x":)" + std::string(kMillion, '[') + std::string(kMillion, ']') + "}"},
      {"nodes", millionNodes()},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(std::holds_alternative<SnapshotRefusal>(readSnapshot(c.document))) << c.label;
  }
}

// Runs work on a thread with a 512 KiB stack, where the platform's menu
// requests may arrive.
void onSmallStack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 512 * 1024), 0);
  pthread_t thread;
  // pthread_create takes a plain void*, so the const has to go; the thread only calls the
  // function.
  auto* argument = const_cast<std::function<void()>*>(&work);
  const auto run = [](void* w) -> void* {
    (*static_cast<std::function<void()>*>(w))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, argument), 0);
  // The thread uses work by address, so the caller must not return before it ends.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

class DeepSnapshotFile : public testing::Test {
 protected:
  DeepSnapshotFile() {
    platform_.userDatabase = StandInPlatform::UserDatabase::entryWithHome;
    platform_.userDatabaseHome = home_.path().string();
  }

  void writeSnapshotFile(const std::string& content) {
    const std::filesystem::path dir = exchangeDirectoryPath(home_.path().string());
    std::filesystem::create_directories(dir);
    // The temporary stream is closed at the end of this statement, so the content is on disk when
    // the function returns.
    std::ofstream(dir / "menu-snapshot.json", std::ios::binary) << content;
  }

  TemporaryDirectory home_;
  StandInPlatform platform_;
  PosixFileSystem files_;
};

TEST_F(DeepSnapshotFile, BuildsAll255LevelsOnASmallStack) {
  // Each node adds an object and an array, so 255 levels nest 2 + 2 * 255 = 512 containers deep.
  constexpr std::int64_t kLevels = 255;
  writeSnapshotFile(nodeChain(kLevels));
  onSmallStack([&] {
    SkiffwiseSyncExtension extension(platform_, files_, files_);
    const auto menu = extension.menu(0);
    ASSERT_NE(menu, nullptr);
    const auto& returned = static_cast<const StandInMenu&>(*menu);
    ASSERT_EQ(returned.items.size(), 1u);
    ASSERT_NE(returned.items[0]->submenu, nullptr);
    const StandInMenu& destinations = *returned.items[0]->submenu;
    ASSERT_EQ(destinations.items.size(), 1u);

    const StandInMenuItem* item = destinations.items[0].get();
    for (std::int64_t level = 0; level < kLevels; ++level) {
      const std::string number = std::to_string(level);
      const std::string name = "n" + number;
      ASSERT_EQ(item->title, name);
      // The deepest node has no children, so it is a plain selectable item and not a branch.
      if (level == kLevels - 1) {
        EXPECT_EQ(item->submenu, nullptr);
        EXPECT_EQ(item->action, Action::destinationChosen);
        // With one node per level, the pre-order tag equals the level.
        EXPECT_EQ(item->tagValue, level);
        break;
      }
      ASSERT_NE(item->submenu, nullptr) << name;
      const StandInMenu& submenu = *item->submenu;
      ASSERT_EQ(submenu.items.size(), 3u) << name;
      EXPECT_EQ(submenu.items[0]->title, name);
      EXPECT_EQ(submenu.items[0]->action, Action::destinationChosen);
      EXPECT_EQ(submenu.items[0]->tagValue, level);
      EXPECT_TRUE(submenu.items[1]->separator);
      // Items 0 and 1 are the branch's own item and the separator, so the only child is item 2.
      item = submenu.items[2].get();
    }
  });
}

TEST_F(DeepSnapshotFile, AMillionLevelsGiveNoMenuOnASmallStack) {
  writeSnapshotFile(millionNodes());
  onSmallStack([&] {
    SkiffwiseSyncExtension extension(platform_, files_, files_);
    EXPECT_EQ(extension.menu(0), nullptr);
  });
}

}  // namespace
}  // namespace skiffwise
