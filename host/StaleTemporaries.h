#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "exchange/HostFileSystem.h"

namespace skiffwise {

// When the entry name of folder (whose path is folderPath) was modified;
// none when it has vanished meanwhile. A fault's reason names it.
[[nodiscard]] std::variant<std::optional<FileTime>, FileFault> modificationTimeOf(
    Folder& folder, const std::string& folderPath, const std::string& name);

// The names of the regular files among entries, as listed in folder, that
// isTemporary accepts and that isAbandoned at now: what killed writers
// left, which may be removed. Those that vanish meanwhile are left out.
[[nodiscard]] std::variant<std::vector<std::string>, FileFault> staleTemporaries(
    Folder& folder, const std::string& folderPath, const std::vector<FolderEntry>& entries,
    bool (*isTemporary)(std::string_view), FileTime now);

}  // namespace skiffwise
