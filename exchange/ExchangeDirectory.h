#pragma once

#include <string>
#include <string_view>

namespace skiffwise {

inline constexpr std::string_view kExchangeDirectoryBelowHome = "Library/Application Support/Skiffwise";
inline constexpr std::string_view kSnapshotFileName = "menu-snapshot.json";
inline constexpr std::string_view kRequestsFolderName = "Requests";
inline constexpr std::string_view kRequestFileEnding = ".json";

// The exchange directory under home, as a directory path ending in "/".
[[nodiscard]] std::string exchangeDirectoryPath(std::string_view home);

}  // namespace skiffwise
