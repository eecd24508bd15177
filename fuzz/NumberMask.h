#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace skiffwise {

// Replaces every number outside strings by 0, so that a reference parser
// can judge the rest of a document whose numbers lie beyond its range.
// None when a number breaks the RFC 8259 grammar.
std::optional<std::string> maskNumbers(std::string_view json);

}  // namespace skiffwise
