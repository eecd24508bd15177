#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace skiffwise {

// An instant to whole seconds.
using DateTime = std::chrono::sys_seconds;

// Reads exactly YYYY-MM-DDTHH:MM:SS followed by "Z" or +hh:mm / -hh:mm, with
// a real calendar date and offsets up to 23:59 either way.
[[nodiscard]] std::optional<DateTime> parseDateTime(std::string_view text);

// Writes the UTC form, YYYY-MM-DDTHH:MM:SSZ. Years outside 0000 to 9999
// cannot be written in that form and give none.
[[nodiscard]] std::optional<std::string> formatDateTime(DateTime instant);

}  // namespace skiffwise
