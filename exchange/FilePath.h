#pragma once

#include <string>
#include <string_view>

namespace skiffwise {

// path without the "/" that end it; "/" itself stays.
[[nodiscard]] std::string withoutTrailingSlashes(std::string_view path);

// folder + "/" + name, with no "/" doubled.
[[nodiscard]] std::string pathIn(std::string_view folder, std::string_view name);

}  // namespace skiffwise
