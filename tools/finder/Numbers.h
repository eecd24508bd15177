#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace skiffwise::finder {

// Whole decimal text only: no sign for unsigned, no spaces, no other base.
std::optional<std::uint64_t> parseUnsigned64(std::string_view text);
std::optional<std::int64_t> parseSigned64(std::string_view text);

}  // namespace skiffwise::finder
