#pragma once

#include <string>

#include "platform/Platform.h"

namespace skiffwise {

// The exchange directory by this platform's rule under the real home
// directory: the user database's, or the process's own when the database
// gives none. Worked out afresh at every call.
[[nodiscard]] std::string exchangeDirectoryUnderRealHome(Platform& platform);

}  // namespace skiffwise
