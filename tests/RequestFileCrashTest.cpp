#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include "exchange/RegularFile.h"
#include "exchange/RequestFile.h"
#include "tests/TemporaryDirectory.h"

namespace skiffwise {
namespace {

std::string requestOfSomeKibibytes() {
  std::string request = R"({"op":"ask","dest":"\/Volumes\/Archive","sources":[)";
  for (int i = 0; i < 150; ++i)
    request += (i ? "," : "") + std::string(R"("\/Users\/me\/file-)") + std::to_string(i) + "\"";
  return request + "]}";
}

[[noreturn]] void writeRequestsForever(const std::string& folder, const std::string& request) {
  while (true) {
    if (const auto name = newRequestFileName()) writeNewFileAtomically(folder, *name, request);
  }
}

TEST(RequestFileCrash, EveryRequestFileLeftByAKilledWriterIsWhole) {
  const TemporaryDirectory folder;
  const std::string request = requestOfSomeKibibytes();
  const auto seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayMicroseconds(0, 40'000);

  for (int round = 0; round < 25; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) writeRequestsForever(folder.path().string(), request);
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "seed " << seed;
  }

  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\.json");
  int requests = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    if (!std::regex_match(entry.path().filename().string(), form)) continue;
    ++requests;
    EXPECT_EQ(readRegularFile(entry.path()), request) << entry.path() << ", seed " << seed;
  }
  // Guards against a pass in which no write ever finished.
  EXPECT_GT(requests, 0) << "seed " << seed;
}

}  // namespace
}  // namespace skiffwise
