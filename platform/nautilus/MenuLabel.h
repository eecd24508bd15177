#pragma once

#include <string>
#include <string_view>

namespace skiffwise::nautilus {

// The title that a Nautilus menu shows as it is: GTK takes "_" for a
// mnemonic mark and drops it, so each one is doubled. Labels are never
// read as markup.
[[nodiscard]] std::string literalLabel(std::string_view title);

}  // namespace skiffwise::nautilus
