/*
 * Doubles each underscore of a title and copies every other byte unchanged, so "a_b" becomes
 * "a__b".
 */
#include "platform/nautilus/MenuLabel.h"

#include <algorithm>

namespace skiffwise::nautilus {

std::string literalLabel(std::string_view title) {
  std::string label;
  // The exact final size: "a_b" has 3 bytes and 1 underscore, so 4 are reserved.
  label.reserve(title.size() + static_cast<std::size_t>(std::count(title.begin(), title.end(), '_')));
  for (const char c : title) {
    if (c == '_') label += '_';
    label += c;
  }
  return label;
}

}  // namespace skiffwise::nautilus
