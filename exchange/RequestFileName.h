#pragma once

#include <optional>
#include <string>

#include "exchange/RandomSource.h"

namespace skiffwise {

// "<canonical upper-case random UUID v4>.json", 41 characters, or none when
// the random source fails.
[[nodiscard]] std::optional<std::string> newRequestFileName(RandomSource& random);

// Whether name has that form (any UUID version and variant).
[[nodiscard]] bool isRequestFileName(std::string_view name);

}  // namespace skiffwise
