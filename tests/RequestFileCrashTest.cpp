#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "exchange/RegularFile.h"
#include "exchange/RequestFile.h"

namespace skiffwise {
namespace {

namespace fs = std::filesystem;

// In memory, flushing costs nothing, so a kill lands inside a write about as often as between writes.
class MemoryFolder {
 public:
  MemoryFolder() {
    if (mkdtemp(pattern_) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern_;
  }
  MemoryFolder(const MemoryFolder&) = delete;
  MemoryFolder& operator=(const MemoryFolder&) = delete;
  ~MemoryFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  char pattern_[40] = "/dev/shm/skiffwise-crash-XXXXXX";
  fs::path path_;
};

std::string requestOfSomeKibibytes() {
  std::string request = R"({"op":"ask","dest":"\/Volumes\/Archive","sources":[)";
  for (int i = 0; i < 150; ++i) {
    request += (i ? "," : "") + std::string(R"("\/Users\/me\/file-)") + std::to_string(i) + "\"";
  }
  return request + "]}";
}

[[noreturn]] void writeRequestsForever(const std::string& folder, const std::string& request) {
  while (true) {
    if (const auto name = newRequestFileName()) writeNewFileAtomically(folder, *name, request);
  }
}

TEST(RequestFileCrash, EveryRequestFileLeftByAKilledWriterIsWhole) {
  const MemoryFolder folder;
  const std::string request = requestOfSomeKibibytes();
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\.json");
  const auto seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayMicroseconds(0, 20'000);
  int requests = 0;

  for (int round = 0; round < 40; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) writeRequestsForever(folder.path().string(), request);
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "seed " << seed;

    // Checked and cleared each round, so that the folder stays small.
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      if (std::regex_match(entry.path().filename().string(), form)) {
        ++requests;
        EXPECT_EQ(readRegularFile(entry.path()), request) << entry.path() << ", seed " << seed;
      }
      fs::remove(entry.path());
    }
  }
  // Guards against a pass in which no write ever finished.
  EXPECT_GT(requests, 0) << "seed " << seed;
}

}  // namespace
}  // namespace skiffwise
