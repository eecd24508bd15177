#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace skiffwise {

// Where each platform keeps the folder below a home directory.
inline constexpr std::string_view kMacExchangeDirectoryBelowHome = "Library/Application Support/Skiffwise";
inline constexpr std::string_view kDataHomeBelowHome = ".local/share";
inline constexpr std::string_view kExchangeFolderName = "Skiffwise";
inline constexpr std::string_view kSnapshotFileName = "menu-snapshot.json";
inline constexpr std::string_view kRequestsFolderName = "Requests";
inline constexpr std::string_view kRequestFileEnding = ".json";

// Each rule gives a directory path ending in "/".
// macOS: home + "Library/Application Support/Skiffwise".
[[nodiscard]] std::string macExchangeDirectoryPath(std::string_view home);
// The XDG rule: dataHome + "Skiffwise" when dataHome (the environment's
// XDG_DATA_HOME) is absolute, else home + ".local/share/Skiffwise".
[[nodiscard]] std::string xdgExchangeDirectoryPath(std::string_view home,
                                                   std::optional<std::string_view> dataHome);

// This platform's rule; macOS ignores dataHome. Without a dataHome, the
// exchange directory of a user whose home is home.
[[nodiscard]] std::string exchangeDirectoryPath(std::string_view home,
                                                std::optional<std::string_view> dataHome = std::nullopt);

}  // namespace skiffwise
