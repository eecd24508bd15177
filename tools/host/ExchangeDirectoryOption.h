#pragma once

#include <optional>
#include <string>

#include "tools/support/AbsolutePath.h"

namespace skiffwise::host {

// The exchange directory under --home DIR when given, otherwise under the
// home the extension resolves: the user database's, then $HOME.
[[nodiscard]] std::string exchangeDirectoryFor(const std::optional<std::string>& home);

}  // namespace skiffwise::host
