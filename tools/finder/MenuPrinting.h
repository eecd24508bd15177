#pragma once

#include <string>

#include "platform/standin/StandInPlatform.h"

namespace skiffwise::finder {

// An indented tree: titles, tags, separators and which items act.
std::string menuAsTree(const StandInMenu& menu);

// {"title": ..., "items": [...]}, one line.
std::string menuAsJson(const StandInMenu& menu);

}  // namespace skiffwise::finder
