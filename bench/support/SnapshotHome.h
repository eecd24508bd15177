#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "exchange/ExchangeDirectory.h"
#include "platform/standin/StandInPlatform.h"

namespace skiffwise::bench {

// A temporary home whose exchange directory holds document as the snapshot
// file, and a stand-in whose user database gives that home.
class SnapshotHome {
 public:
  explicit SnapshotHome(const std::string& document) {
    std::string pattern = "/tmp/skiffwise-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    home_ = pattern;
    const std::string exchange = exchangeDirectoryPath(home_.string());
    std::filesystem::create_directories(exchange);
    std::ofstream(exchange + std::string(kSnapshotFileName), std::ios::binary) << document;
    platform.userDatabase = StandInPlatform::UserDatabase::entryWithHome;
    platform.userDatabaseHome = home_.string();
  }
  SnapshotHome(const SnapshotHome&) = delete;
  SnapshotHome& operator=(const SnapshotHome&) = delete;
  ~SnapshotHome() {
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }

  StandInPlatform platform;

 private:
  std::filesystem::path home_;
};

}  // namespace skiffwise::bench
