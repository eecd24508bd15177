#include "host/doctor/CodeSigning.h"

#include <charconv>
#include <cstdint>

namespace skiffwise {

namespace {

constexpr std::uint64_t kRuntimeFlag = 0x10000;

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

bool SigningDetails::runtime() const {
  if (!flags) return false;
  std::string_view shown = *flags;
  const auto open = shown.find('(');
  if (open != std::string_view::npos) {
    auto names = shown.substr(open + 1, shown.find(')', open) - open - 1);
    while (!names.empty()) {
      const auto comma = names.find(',');
      if (trimmed(names.substr(0, comma)) == "runtime") return true;
      if (comma == std::string_view::npos) break;
      names.remove_prefix(comma + 1);
    }
    return false;
  }
  if (!shown.starts_with("0x")) return false;
  std::uint64_t bits = 0;
  const auto [end, error] = std::from_chars(shown.data() + 2, shown.data() + shown.size(), bits, 16);
  return error == std::errc() && (bits & kRuntimeFlag) != 0;
}

SigningDetails signingDetailsIn(std::string_view output) {
  constexpr std::string_view kIdentifier = "Identifier=";
  constexpr std::string_view kFlags = "flags=";
  SigningDetails details;
  while (!output.empty()) {
    const auto end = output.find('\n');
    const auto line = trimmed(output.substr(0, end));
    if (line.starts_with(kIdentifier) && !details.identifier) {
      details.identifier = std::string(line.substr(kIdentifier.size()));
    } else if (line.starts_with("CodeDirectory") && !details.flags) {
      const auto at = line.find(kFlags);
      if (at != std::string_view::npos) {
        const auto value = line.substr(at + kFlags.size());
        details.flags = std::string(value.substr(0, value.find_first_of(" \t")));
      }
    }
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  return details;
}

}  // namespace skiffwise
