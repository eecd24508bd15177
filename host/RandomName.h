#pragma once

#include <optional>
#include <string>

#include "exchange/RandomSource.h"

namespace skiffwise {

// Sixteen lower-case hexadecimal digits from the random source, for names
// that no other process picks; none when the source fails.
[[nodiscard]] std::optional<std::string> randomName(RandomSource& random);

// Whether text has that form.
[[nodiscard]] bool isRandomName(std::string_view text);

}  // namespace skiffwise
