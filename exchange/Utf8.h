#pragma once

#include <cstddef>
#include <string_view>

namespace skiffwise {

// Length of the well-formed UTF-8 sequence that starts text, or 0 when it
// is not one (overlong forms, surrogates and code points past U+10FFFF are
// ill-formed).
std::size_t utf8SequenceLength(std::string_view text);

bool isValidUtf8(std::string_view text);

}  // namespace skiffwise
