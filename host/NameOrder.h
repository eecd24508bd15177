#pragma once

#include <string_view>

namespace skiffwise {

// The order of sibling folders in a snapshot made from a folder tree: the
// names compared code point by code point once case-folded (Unicode's full
// case folding, every script: "ß" as "ss", "İ" as "i" and U+0307, "ǅ" as
// "ǆ"; nothing normalized), each run of the ASCII digits 0-9 compared as a
// number, and names that are then equal by their bytes; so "File 2" comes
// before "file 10". A byte that is not UTF-8 counts as the code point of
// its value, folded as nothing.
[[nodiscard]] bool comesBefore(std::string_view a, std::string_view b);

}  // namespace skiffwise
