#include "platform/nautilus/MenuLabel.h"

#include <algorithm>

namespace skiffwise::nautilus {

namespace {

// The length of the character or escape that starts at at.
std::size_t unitAt(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte == '\\' && at + 1 < text.size()) {
    switch (text[at + 1]) {
      case 'x':
        return 4;
      case 'u':
        return 6;
      default:
        return 2;
    }
  }
  if (byte < 0x80) return 1;
  if (byte < 0xe0) return 2;
  if (byte < 0xf0) return 3;
  return 4;
}

// U+2061 to U+2064, the invisible operators: default-ignorable, so drawn
// as nothing, and joining nothing around them. Each carries two bits.
constexpr std::string_view kInvisibleDigits[4] = {"\u2061", "\u2062", "\u2063", "\u2064"};
constexpr std::size_t kPageDigits = 7;
static_assert(std::size_t{1} << (2 * kPageDigits) == kPagesNamed);

}  // namespace

std::string shownTitle(std::string printable) {
  std::size_t units = 0;
  std::size_t kept = 0;
  for (std::size_t at = 0; at < printable.size(); at += unitAt(printable, at)) {
    if (++units == kLongestShownTitle) kept = at;
  }
  if (units > kLongestShownTitle) {
    printable.resize(kept);
    printable += "\u2026";
  }
  return printable;
}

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

void markPage(std::string& label, std::size_t page) {
  for (std::size_t digit = kPageDigits; digit-- > 0;) label += kInvisibleDigits[(page >> (2 * digit)) & 3];
}

}  // namespace skiffwise::nautilus
