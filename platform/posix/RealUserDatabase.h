#pragma once

#include <optional>

#include "platform/UserDatabaseEntry.h"

namespace skiffwise {

// The user database entry of the process's real user (getuid), or none on
// any error.
[[nodiscard]] std::optional<UserDatabaseEntry> lookUpRealUser();

}  // namespace skiffwise
