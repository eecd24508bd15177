#pragma once

#include <string>
#include <string_view>

#include "platform/standin/StandInPlatform.h"

namespace skiffwise::finder {

// A title as the tree shows it: control characters and the backslash
// escaped, so that no title can forge a line or drive the terminal.
std::string shownTitle(std::string_view title);

// An indented tree: titles, tags, separators and which items act.
std::string menuAsTree(const StandInMenu& menu);

// {"title": ..., "items": [...]}, one line.
std::string menuAsJson(const StandInMenu& menu);

}  // namespace skiffwise::finder
