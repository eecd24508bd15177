/*
 * Turns eight random bytes into a name of sixteen hexadecimal digits, and checks text for that
 * same form.
 */
#include "host/RandomName.h"

#include <algorithm>
#include <array>

namespace skiffwise {

namespace {

constexpr std::size_t kBytes = 8;
constexpr char kDigits[] = "0123456789abcdef";

}  // namespace

std::optional<std::string> randomName(RandomSource& random) {
  std::array<unsigned char, kBytes> bytes{};
  if (!random.fillRandom(bytes)) return std::nullopt;
  std::string name;
  name.reserve(2 * kBytes);
  for (const unsigned char byte : bytes) {
    // The high half comes first, so the byte 0x3A gives "3a" and 0x05 keeps its leading zero as
    // "05".
    name += kDigits[byte >> 4];
    name += kDigits[byte & 0x0F];
  }
  return name;
}

bool isRandomName(std::string_view text) {
  return text.size() == 2 * kBytes && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace skiffwise
