#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "exchange/FileSystem.h"

namespace skiffwise {

// Ordered as requests are taken: oldest modification time first, ties by
// name.
struct WaitingRequest {
  FileTime modified;
  std::string name;

  friend auto operator<=>(const WaitingRequest&, const WaitingRequest&) = default;
};

// What the Requests folder holds for a taker.
struct RequestsFolderScan {
  // Request files in taking order.
  std::vector<WaitingRequest> waiting;
  // Names of the extension's temporary files ("." + request file name +
  // ".part") older than ten minutes, which a killed write left.
  std::vector<std::string> staleTemporaries;
};

// A folder in Taken whose taker died, locked for as long as lock is kept.
struct AbandonedClaim {
  std::string name;
  std::unique_ptr<FileLock> lock;
};

struct RequestsScan {
  RequestsFolderScan requests;
  // Names of the folders in Taken whose lock could be got.
  std::vector<std::string> abandonedClaims;
};

// A missing folder holds nothing; a folder that cannot be read is a fault
// whose reason names it. Entries that vanish while they are looked at
// (another taker claimed them) are left out.
[[nodiscard]] std::variant<RequestsFolderScan, FileFault> scanRequestsFolder(
    FileSystem& files, const std::string& requestsFolder, FileTime now);

// Each folder in takenFolder whose exclusive lock can be got: its taker is
// gone, since a taker holds the lock on its folder while it runs.
[[nodiscard]] std::variant<std::vector<AbandonedClaim>, FileFault> lockAbandonedClaims(
    FileSystem& files, const std::string& takenFolder);

// Both, for the exchange directory; the locks are let go again at once.
[[nodiscard]] std::variant<RequestsScan, FileFault> scanRequests(FileSystem& files,
                                                                 const std::string& exchangeDirectory,
                                                                 FileTime now);

}  // namespace skiffwise
