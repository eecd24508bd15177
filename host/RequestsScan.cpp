/*
 * Looks through the exchange directory's Requests and Taken folders and reports what waits there,
 * calling for no removal or move itself. A folder that is missing comes back as a null pointer and
 * not as a fault, so callers test for the fault first and the pointer second. scanRequestsFolder
 * and lockAbandonedClaims each work on a folder the caller has opened; scanRequests opens both
 * folders, runs the two in turn and boils the claims down to names. The first fault ends a scan,
 * except for an entry in Taken that cannot be opened or locked.
 */
#include "host/RequestsScan.h"

#include <algorithm>
#include <cerrno>

#include "exchange/ExchangeDirectory.h"
#include "exchange/RequestFileName.h"
#include "host/HostPaths.h"
#include "host/RandomName.h"
#include "host/StaleTemporaries.h"

namespace skiffwise {

namespace {

// The extension's atomic write of a request.
bool isRequestTemporaryName(std::string_view name) {
  // Other writers' temporary files, such as those of a snapshot publish, also have a final name,
  // so that name must be a request's as well.
  const auto final = finalNameOf(name);
  return final && isRequestFileName(*final);
}

FileFault cannotRead(const std::string& path, const FileFault& fault) {
  return described("cannot read " + path, fault);
}

// Only ENOENT counts as missing. Any other failure, such as ENOTDIR for a file where the folder
// should be, stays a fault and gets the path put before its reason.
std::variant<std::unique_ptr<Folder>, FileFault> presentOrNone(
    std::variant<std::unique_ptr<Folder>, FileFault> opened, const std::string& path) {
  if (const auto* fault = std::get_if<FileFault>(&opened)) {
    if (fault->error == ENOENT) return std::unique_ptr<Folder>();
    return cannotRead(path, *fault);
  }
  return opened;
}

// The count of entries under request names in a claim folder.
std::variant<std::size_t, FileFault> requestsIn(Folder& claim, const std::string& path) {
  const auto listed = claim.list();
  if (const auto* fault = std::get_if<FileFault>(&listed)) return cannotRead(path, *fault);
  const auto& entries = std::get<std::vector<FolderEntry>>(listed);
  // Goes by name alone: a link or a folder under a request name counts too, so a claim holding one
  // is not reported as empty.
  return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [](const FolderEntry& entry) {
    return isRequestFileName(entry.name);
  }));
}

}  // namespace

std::variant<std::unique_ptr<Folder>, FileFault> openFolderIfPresent(Folder& parent,
                                                                     const std::string& parentPath,
                                                                     std::string_view name) {
  return presentOrNone(parent.openFolder(std::string(name)), pathIn(parentPath, name));
}

std::variant<std::unique_ptr<Folder>, FileFault> openFolderIfPresent(HostFileSystem& files,
                                                                     const std::string& path) {
  return presentOrNone(files.openFolder(path), path);
}

std::variant<RequestsFolderScan, FileFault> scanRequestsFolder(Folder& requests,
                                                               const std::string& requestsPath,
                                                               FileTime now) {
  auto listed = requests.list();
  if (const auto* fault = std::get_if<FileFault>(&listed)) return cannotRead(requestsPath, *fault);
  const auto& entries = std::get<std::vector<FolderEntry>>(listed);
  RequestsFolderScan scan;
  for (const auto& entry : entries) {
    if (!isRequestFileName(entry.name)) continue;
    // Asked entry by entry after the listing, so an entry may be gone by now. That gives no time
    // and the entry is skipped, while a fault here gives up the whole scan.
    const auto modified = modificationTimeOf(requests, requestsPath, entry.name);
    if (const auto* fault = std::get_if<FileFault>(&modified)) return *fault;
    if (const auto& time = std::get<std::optional<FileTime>>(modified))
      scan.waiting.push_back({*time, entry.name, entry.kind, entry.special});
  }
  // The listing's own order is not relied on. Times 5, 3 and 5 for "b", "z" and "a" sort to "z",
  // "a", "b"; as names in one folder differ, the kind never decides.
  std::sort(scan.waiting.begin(), scan.waiting.end());
  // Works from the same listing as the loop above, in which these names were passed over unless
  // they are request names too. Their removal is left to the caller.
  auto stale = staleTemporaries(requests, requestsPath, entries, isRequestTemporaryName, now);
  if (auto* fault = std::get_if<FileFault>(&stale)) return std::move(*fault);
  scan.staleTemporaries = std::move(std::get<std::vector<std::string>>(stale));
  return scan;
}

std::variant<AbandonedClaims, FileFault> lockAbandonedClaims(Folder& taken, const std::string& takenPath,
                                                             std::string_view own) {
  auto listed = taken.list();
  if (const auto* fault = std::get_if<FileFault>(&listed)) return cannotRead(takenPath, *fault);
  AbandonedClaims found;
  auto& claims = found.claims;
  for (auto& entry : std::get<std::vector<FolderEntry>>(listed)) {
    // Entries under other names are neither opened nor reported as strays.
    if (!isRandomName(entry.name) || entry.name == own) continue;
    auto opened = taken.openFolder(entry.name);
    if (auto* fault = std::get_if<FileFault>(&opened)) {
      // Gone: another taker took it over. Anything else is no taker's, and
      // nothing of the exchange waits on it.
      if (fault->error != ENOENT) found.strays.push_back(described(pathIn(takenPath, entry.name), *fault));
      continue;
    }
    auto& folder = std::get<std::unique_ptr<Folder>>(opened);
    auto locked = folder->lockExclusively();
    // Held elsewhere: its taker runs. Removed once locked: another taker
    // took it over first.
    auto* lock = std::get_if<std::unique_ptr<FileLock>>(&locked);
    // The order matters: were removal checked before locking, another taker could remove the
    // folder in between, and a folder that is gone would be handed out as a claim. Every failure
    // to lock is taken as held elsewhere and goes unreported. On continue, a lock that was got is
    // let go as locked leaves scope.
    if (lock == nullptr || folder->removed()) continue;
    // The lock leaves with the claim, so the folder stays closed to other takers after this
    // function returns. The name can be moved out because nothing reads the entry again.
    claims.push_back({std::move(entry.name), std::move(folder), std::move(*lock)});
  }
  return found;
}

std::variant<RequestsScan, FileFault> scanRequests(HostFileSystem& files,
                                                   const std::string& exchangeDirectory, FileTime now) {
  RequestsScan scan;
  auto exchange = openFolderIfPresent(files, exchangeDirectory);
  if (auto* fault = std::get_if<FileFault>(&exchange)) return std::move(*fault);
  const auto& folder = std::get<std::unique_ptr<Folder>>(exchange);
  // With no exchange directory there is nothing to report: the result is an empty scan, not a
  // fault.
  if (!folder) return scan;

  const std::string requestsPath = pathIn(exchangeDirectory, kRequestsFolderName);
  auto requests = openFolderIfPresent(*folder, exchangeDirectory, kRequestsFolderName);
  if (auto* fault = std::get_if<FileFault>(&requests)) return std::move(*fault);
  if (const auto& present = std::get<std::unique_ptr<Folder>>(requests)) {
    auto scanned = scanRequestsFolder(*present, requestsPath, now);
    if (auto* fault = std::get_if<FileFault>(&scanned)) return std::move(*fault);
    scan.requests = std::move(std::get<RequestsFolderScan>(scanned));
  }

  const std::string takenPath = pathIn(exchangeDirectory, kTakenFolderName);
  auto taken = openFolderIfPresent(*folder, exchangeDirectory, kTakenFolderName);
  if (auto* fault = std::get_if<FileFault>(&taken)) return std::move(*fault);
  const auto& present = std::get<std::unique_ptr<Folder>>(taken);
  // What was found in Requests is still returned when Taken is missing.
  if (!present) return scan;
  auto locked = lockAbandonedClaims(*present, takenPath);
  if (auto* fault = std::get_if<FileFault>(&locked)) return std::move(*fault);
  auto& claims = std::get<AbandonedClaims>(locked);
  scan.strayClaims = std::move(claims.strays);
  // The claims stay locked while they are counted, so no other taker can take one over halfway. A
  // folder with two requests goes to abandonedClaims, one with none to emptyAbandonedClaims. The
  // locks go as locked is destroyed on return, so the names tell only how things stood during the
  // scan.
  for (auto& claim : claims.claims) {
    const auto count = requestsIn(*claim.folder, pathIn(takenPath, claim.name));
    if (const auto* fault = std::get_if<FileFault>(&count)) return *fault;
    (std::get<std::size_t>(count) > 0 ? scan.abandonedClaims : scan.emptyAbandonedClaims)
        .push_back(claim.name);
  }
  return scan;
}

}  // namespace skiffwise
