/*
 * Picks the abandoned temporary files out of a folder listing and leaves their removal to the
 * caller. staleTemporaries filters by kind and name, asks modificationTimeOf for the age of what
 * is left, and lets isAbandoned decide.
 */
#include "host/StaleTemporaries.h"

#include <cerrno>

#include "host/HostPaths.h"

namespace skiffwise {

std::variant<std::optional<FileTime>, FileFault> modificationTimeOf(Folder& folder,
                                                                    const std::string& folderPath,
                                                                    const std::string& name) {
  const auto status = folder.status(name);
  if (const auto* fault = std::get_if<FileFault>(&status)) {
    // The listing is older than this look, so a file may be gone by now; that is an empty time,
    // not a fault.
    if (fault->error == ENOENT) return std::optional<FileTime>();
    return described("cannot read " + pathIn(folderPath, name), *fault);
  }
  return std::get<FileStatus>(status).modified;
}

std::variant<std::vector<std::string>, FileFault> staleTemporaries(Folder& folder,
                                                                   const std::string& folderPath,
                                                                   const std::vector<FolderEntry>& entries,
                                                                   bool (*isTemporary)(std::string_view),
                                                                   FileTime now) {
  std::vector<std::string> stale;
  for (const auto& entry : entries) {
    if (entry.kind != FileKind::regular || !isTemporary(entry.name)) continue;
    const auto modified = modificationTimeOf(folder, folderPath, entry.name);
    // One status that cannot be read gives up the whole list, and removeStaleTemporaries then
    // removes nothing.
    if (const auto* fault = std::get_if<FileFault>(&modified)) return *fault;
    const auto& time = std::get<std::optional<FileTime>>(modified);
    if (time && isAbandoned(*time, now)) stale.push_back(entry.name);
  }
  return stale;
}

}  // namespace skiffwise
