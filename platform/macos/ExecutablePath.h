#pragma once

#include <optional>
#include <string>

namespace skiffwise {

// The running executable's file, absolute and through no link, however the
// program was started; none when the system cannot say.
[[nodiscard]] std::optional<std::string> executablePath();

}  // namespace skiffwise
