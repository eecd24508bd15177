#pragma once

#include <optional>
#include <string>

namespace skiffwise::host {

// The exchange directory under --home DIR (absolute) when given, otherwise under the
// home the extension resolves: the user database's, then $HOME.
[[nodiscard]] std::string exchangeDirectoryFor(const std::optional<std::string>& home);

}  // namespace skiffwise::host
