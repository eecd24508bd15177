#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "exchange/HostFileSystem.h"
#include "exchange/RandomSource.h"

namespace skiffwise {

// Where the sample host application writes what it does: one line a
// request, each composed in full.
class SampleHostLog {
 public:
  virtual ~SampleHostLog() = default;
  virtual void write(const std::string& line) = 0;
};

struct SampleHostSetup {
  std::string exchangeDirectory;
  // The snapshot to publish: the document at snapshotFile, or, with tree,
  // the tree of that folder.
  std::string snapshotFile;
  std::optional<std::string> tree;
  // How long without a request before it quits.
  std::chrono::milliseconds idle{std::chrono::minutes(5)};
  // Set to the watch while it waits, so that a signal can end the wait.
  std::atomic<FolderWatch*>* watching = nullptr;
};

// A host application to try the extension with: publishes the snapshot,
// takes every waiting request and then each new one, logging it and moving
// nothing, until idle passes without one or the watch is stopped. 0 when it
// ended so, 1 when it could not publish, watch or take.
[[nodiscard]] int runSampleHost(const SampleHostSetup& setup, HostFileSystem& files, RandomSource& random,
                                SampleHostLog& log);

}  // namespace skiffwise
