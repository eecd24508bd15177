#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "exchange/ExchangeDirectory.h"
#include "exchange/MoveRequest.h"
#include "extension/FinderSyncExtension.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/standin/StandInPlatform.h"
#include "tests/TemporaryDirectory.h"
#include "tests/support/FileContent.h"

namespace skiffwise {
namespace {

namespace fs = std::filesystem;

// In memory, flushing costs nothing, so a kill lands inside a write about as often as between writes.
class MemoryFolder {
 public:
  MemoryFolder() {
    // Where there is no /dev/shm, /tmp still serves, with fewer kills inside a write.
    if (mkdtemp(pattern_) == nullptr && mkdtemp(fallback_.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    path_ = pattern_[0] != '\0' && fs::exists(pattern_) ? pattern_ : fallback_;
  }
  MemoryFolder(const MemoryFolder&) = delete;
  MemoryFolder& operator=(const MemoryFolder&) = delete;
  ~MemoryFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
#if defined(__linux__)
  char pattern_[40] = "/dev/shm/skiffwise-crash-XXXXXX";
#else
  char pattern_[40] = "";
#endif
  std::string fallback_ = temporaryPattern("skiffwise-crash");
  fs::path path_;
};

// A selection of some kibibytes, so that a kill can land inside a write.
std::vector<FileURL> manySelectedItems() {
  std::vector<FileURL> items;
  for (int i = 0; i < 150; ++i)
    items.push_back(FileURL::fromPath("/Users/me/file-" + std::to_string(i), false));
  return items;
}

// Says on ready, once the menu is built, that the writes begin.
[[noreturn]] void dispatchForever(const fs::path& home, int ready) {
  StandInPlatform platform;
  platform.userDatabase = StandInPlatform::UserDatabase::entryWithHome;
  platform.userDatabaseHome = home.string();
  platform.selection = manySelectedItems();
  PosixFileSystem files;
  SkiffwiseSyncExtension extension(platform, files, files);
  if (!extension.menu(0)) _exit(1);
  const auto archive = platform.makeItem("", Action::none, "");
  archive->setTag(0);
  if (write(ready, "", 1) != 1) _exit(1);
  while (true) extension.destinationChosen(*archive);
}

// Whether a request file stands in the folder; one appears only whole, by its rename.
bool anyRequestIn(const fs::path& requests, const std::regex& form) {
  std::error_code noFolderYet;
  for (const auto& entry : fs::directory_iterator(requests, noFolderYet)) {
    if (std::regex_match(entry.path().filename().string(), form)) return true;
  }
  return false;
}

TEST(RequestFileCrash, EveryRequestFileLeftByAKilledDispatchIsWhole) {
  const MemoryFolder home;
  const fs::path exchange = exchangeDirectoryPath(home.path().string());
  fs::create_directories(exchange);
  std::ofstream(exchange / "menu-snapshot.json")
      << R"({"generated":"2025-03-14T09:26:53Z","roots":[{"name":"Archive","path":"/Volumes/Archive","children":[]}]})";
  const fs::path requests = exchange / "Requests";
  std::vector<std::string> sources;
  for (const auto& item : manySelectedItems()) sources.push_back(*item.path());
  const MoveRequest expected{"ask", "/Volumes/Archive", sources};
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\.json");
  const auto seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayMicroseconds(0, 20'000);
  int written = 0;

  // Killed at random once the writes begin, however slowly the process
  // starts (under an emulator, say); in the last round only once a file is
  // written, so that at least one is checked.
  constexpr int kRounds = 40;
  for (int round = 0; round <= kRounds; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      dispatchForever(home.path(), ready[1]);
    }
    close(ready[1]);
    char byte = 0;
    const bool began = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (began && round < kRounds) {
      std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (began && round == kRounds && !anyRequestIn(requests, form) &&
           std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "seed " << seed;

    // Checked and cleared each round, so that the folder stays small.
    std::error_code noFolderYet;
    for (const auto& entry : fs::directory_iterator(requests, noFolderYet)) {
      if (std::regex_match(entry.path().filename().string(), form)) {
        ++written;
        const auto read = readMoveRequest(fileContent(entry.path()).value_or(""));
        EXPECT_TRUE(std::holds_alternative<MoveRequest>(read)) << entry.path() << ", seed " << seed;
        if (const auto* request = std::get_if<MoveRequest>(&read)) {
          EXPECT_EQ(*request, expected);
        }
      }
      fs::remove(entry.path());
    }
  }
  // Guards against a pass in which no write ever finished.
  EXPECT_GT(written, 0) << "seed " << seed;
}

}  // namespace
}  // namespace skiffwise
