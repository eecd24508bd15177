#pragma once

#include <string>
#include <string_view>

namespace skiffwise {

// Appends text as a JSON string in the form of the platform's encoder at its
// default settings: "/" as "\/", the short escapes for \b \f \n \r \t, \u00xx
// (lower-case hex) for the other controls, every other character as its
// UTF-8 bytes. Text that is not UTF-8 cannot be encoded: returns false and
// leaves out unchanged.
[[nodiscard]] bool appendJsonString(std::string& out, std::string_view text);

}  // namespace skiffwise
