/*
 * Reads 64-bit numbers from text and refuses whatever is not a number from its first character to
 * its last.
 */
#include "tools/finder/Numbers.h"

#include <charconv>

namespace skiffwise::finder {

namespace {

template <typename T>
std::optional<T> parseWhole(std::string_view text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that does not fit: "12x" gives 12 with end at the x,
  // so it is refused here. A number too large for T sets error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::uint64_t> parseUnsigned64(std::string_view text) {
  return parseWhole<std::uint64_t>(text);
}

std::optional<std::int64_t> parseSigned64(std::string_view text) { return parseWhole<std::int64_t>(text); }

}  // namespace skiffwise::finder
