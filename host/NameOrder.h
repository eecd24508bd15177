#pragma once

#include <string_view>

namespace skiffwise {

// The order of sibling folders in a snapshot made from a folder tree: the
// names case-folded (the letters of Latin, Greek and Cyrillic script, as
// full case folding does: "ß" as "ss", "İ" as "i" and U+0307), runs
// of digits compared as numbers, and names that are then equal by their
// bytes; so "File 2" comes before "file 10". A byte that is not UTF-8
// counts as itself.
[[nodiscard]] bool comesBefore(std::string_view a, std::string_view b);

}  // namespace skiffwise
