#pragma once

#include <string>

#include "platform/standin/StandInPlatform.h"

namespace skiffwise::finder {

// An indented tree: titles (as printableText shows them, so that none can
// forge a line or drive the terminal), tags, separators and which items act.
std::string menuAsTree(const StandInMenu& menu);

// {"title": ..., "items": [...]}, one line.
std::string menuAsJson(const StandInMenu& menu);

}  // namespace skiffwise::finder
