#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "exchange/HostFileSystem.h"

namespace skiffwise {

// Ordered as requests are taken: oldest modification time first, ties by
// name.
struct WaitingRequest {
  FileTime modified;
  std::string name;
  // As the listing found the entry: anything but a regular file is no
  // request, and is kept aside unread.
  FileKind kind = FileKind::regular;
  SpecialFile special = SpecialFile::unknown;

  friend auto operator<=>(const WaitingRequest&, const WaitingRequest&) = default;
};

// What the Requests folder holds for a taker.
struct RequestsFolderScan {
  // Entries under request names, of every kind, in taking order.
  std::vector<WaitingRequest> waiting;
  // Names of the extension's temporary files ("." + request file name +
  // ".part") older than kAbandonedAfter, which a killed write left.
  std::vector<std::string> staleTemporaries;
};

// A folder in Taken whose taker died, locked for as long as lock is kept.
struct AbandonedClaim {
  std::string name;
  std::unique_ptr<Folder> folder;
  std::unique_ptr<FileLock> lock;
};

// The claims in Taken whose taker died, and the entries named like a claim
// that are none (a link, a file, another user's folder), each with why;
// those are never followed nor touched.
struct AbandonedClaims {
  std::vector<AbandonedClaim> claims;
  std::vector<FileFault> strays;
};

struct RequestsScan {
  RequestsFolderScan requests;
  // Names of the folders in Taken whose lock could be got and that still
  // hold requests, and of those that hold none, which the next taker removes.
  std::vector<std::string> abandonedClaims;
  std::vector<std::string> emptyAbandonedClaims;
  // Why each entry named like a claim is none.
  std::vector<FileFault> strayClaims;
};

// The folder named name in parent (whose path is parentPath), on the terms
// of Folder::openFolder; none when it is missing. A fault's reason names it.
[[nodiscard]] std::variant<std::unique_ptr<Folder>, FileFault> openFolderIfPresent(
    Folder& parent, const std::string& parentPath, std::string_view name);

// The same for the folder at path.
[[nodiscard]] std::variant<std::unique_ptr<Folder>, FileFault> openFolderIfPresent(HostFileSystem& files,
                                                                                   const std::string& path);

// What the Requests folder, whose path is requestsPath, holds; a fault's
// reason names it. Entries that vanish while they are looked at (another
// taker claimed them) are left out.
[[nodiscard]] std::variant<RequestsFolderScan, FileFault> scanRequestsFolder(Folder& requests,
                                                                             const std::string& requestsPath,
                                                                             FileTime now);

// Each folder in taken named as a taker names its own whose exclusive lock
// can be got: its taker is gone, since a taker holds the lock on its folder
// while it runs. own, a claim of the caller's, is passed over; so is an
// entry that cannot be opened as a folder of the user's, which is a stray.
[[nodiscard]] std::variant<AbandonedClaims, FileFault> lockAbandonedClaims(Folder& taken,
                                                                           const std::string& takenPath,
                                                                           std::string_view own = {});

// Both, for the exchange directory; the locks are let go again at once.
[[nodiscard]] std::variant<RequestsScan, FileFault> scanRequests(HostFileSystem& files,
                                                                 const std::string& exchangeDirectory,
                                                                 FileTime now);

}  // namespace skiffwise
