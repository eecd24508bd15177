#include "host/RequestsScan.h"

#include <algorithm>
#include <cerrno>

#include "exchange/ExchangeDirectory.h"
#include "exchange/RequestFileName.h"
#include "host/HostPaths.h"

namespace skiffwise {

namespace {

// The extension's atomic write of a request.
bool isRequestTemporaryName(std::string_view name) {
  const auto final = finalNameOf(name);
  return final && isRequestFileName(*final);
}

FileFault cannotRead(const std::string& path, const FileFault& fault) {
  return {fault.error, "cannot read " + path + ": " + fault.reason};
}

// The listing of folder, empty when it is missing.
std::variant<std::vector<FolderEntry>, FileFault> entriesOf(FileSystem& files, const std::string& folder) {
  auto listed = files.listFolder(folder);
  if (const auto* fault = std::get_if<FileFault>(&listed)) {
    if (fault->error == ENOENT) return std::vector<FolderEntry>{};
    return cannotRead(folder, *fault);
  }
  return listed;
}

}  // namespace

std::variant<RequestsFolderScan, FileFault> scanRequestsFolder(FileSystem& files,
                                                               const std::string& requestsFolder,
                                                               FileTime now) {
  auto listed = entriesOf(files, requestsFolder);
  if (auto* fault = std::get_if<FileFault>(&listed)) return std::move(*fault);
  RequestsFolderScan scan;
  for (auto& entry : std::get<std::vector<FolderEntry>>(listed)) {
    if (entry.kind != FileKind::regular) continue;
    const bool request = isRequestFileName(entry.name);
    if (!request && !isRequestTemporaryName(entry.name)) continue;
    const std::string path = pathIn(requestsFolder, entry.name);
    const auto status = files.status(path);
    if (const auto* fault = std::get_if<FileFault>(&status)) {
      if (fault->error == ENOENT) continue;
      return cannotRead(path, *fault);
    }
    const FileTime modified = std::get<FileStatus>(status).modified;
    if (request) {
      scan.waiting.push_back({modified, std::move(entry.name)});
    } else if (isAbandoned(modified, now)) {
      scan.staleTemporaries.push_back(std::move(entry.name));
    }
  }
  std::sort(scan.waiting.begin(), scan.waiting.end());
  return scan;
}

std::variant<std::vector<AbandonedClaim>, FileFault> lockAbandonedClaims(FileSystem& files,
                                                                         const std::string& takenFolder) {
  auto listed = entriesOf(files, takenFolder);
  if (auto* fault = std::get_if<FileFault>(&listed)) return std::move(*fault);
  std::vector<AbandonedClaim> claims;
  for (auto& entry : std::get<std::vector<FolderEntry>>(listed)) {
    if (entry.kind != FileKind::folder) continue;
    auto locked = files.lockExclusively(pathIn(takenFolder, entry.name));
    // Held elsewhere: its taker runs. Gone: another taker took it over.
    if (auto* lock = std::get_if<std::unique_ptr<FileLock>>(&locked)) {
      claims.push_back({std::move(entry.name), std::move(*lock)});
    }
  }
  return claims;
}

std::variant<RequestsScan, FileFault> scanRequests(FileSystem& files, const std::string& exchangeDirectory,
                                                   FileTime now) {
  auto requests = scanRequestsFolder(files, pathIn(exchangeDirectory, kRequestsFolderName), now);
  if (auto* fault = std::get_if<FileFault>(&requests)) return std::move(*fault);
  auto claims = lockAbandonedClaims(files, pathIn(exchangeDirectory, kTakenFolderName));
  if (auto* fault = std::get_if<FileFault>(&claims)) return std::move(*fault);
  RequestsScan scan{std::move(std::get<RequestsFolderScan>(requests)), {}};
  for (auto& claim : std::get<std::vector<AbandonedClaim>>(claims))
    scan.abandonedClaims.push_back(claim.name);
  return scan;
}

}  // namespace skiffwise
