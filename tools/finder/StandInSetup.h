#pragma once

#include <optional>
#include <string>

#include "platform/standin/StandInPlatform.h"

namespace skiffwise::finder {

// The process's own home is $HOME; --home makes the user database give DIR
// and names no data home, otherwise the real user database and the
// environment's XDG_DATA_HOME answer.
void configureHome(StandInPlatform& platform, const std::optional<std::string>& home);

}  // namespace skiffwise::finder
