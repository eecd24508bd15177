#pragma once

#include <optional>
#include <string>

namespace skiffwise::host {

// The exchange directory with --home DIR (absolute) as the home when given (no data
// home then), otherwise the one the extension resolves: under the user
// database's home, then $HOME, or on Linux under $XDG_DATA_HOME.
[[nodiscard]] std::string exchangeDirectoryFor(const std::optional<std::string>& home);

// --home DIR when given, otherwise the user database's home, then $HOME;
// empty when there is none.
[[nodiscard]] std::string userHomeFor(const std::optional<std::string>& home);

}  // namespace skiffwise::host
