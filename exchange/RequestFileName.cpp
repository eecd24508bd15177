/*
 * Makes request file names from 16 random bytes and recognises them again, both ways resting on
 * the same text length and ending.
 */
#include "exchange/RequestFileName.h"

#include <array>

#include "exchange/ExchangeDirectory.h"

namespace skiffwise {

namespace {

constexpr std::size_t kUuidTextLength = 36;

// Before byte 6 stand 12 digits and one hyphen, so its own hyphen falls at 13.
bool isHyphenAt(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

std::optional<std::string> newRequestFileName(RandomSource& random) {
  std::array<unsigned char, 16> bytes{};
  if (!random.fillRandom(bytes)) return std::nullopt;
  // The upper half becomes the version digit 4, as 0xE7 turns into 0x47; byte 8 then starts with
  // 8, 9, A or B.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);

  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string name;
  name.reserve(kUuidTextLength + kRequestFileEnding.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) name += '-';
    name += kDigits[bytes[i] >> 4];
    name += kDigits[bytes[i] & 0x0F];
  }
  name += kRequestFileEnding;
  return name;
}

bool isRequestFileName(std::string_view name) {
  // The exact length is settled first, so the loop never indexes past the name.
  if (name.size() != kUuidTextLength + kRequestFileEnding.size() || !name.ends_with(kRequestFileEnding)) {
    return false;
  }
  for (std::size_t i = 0; i < kUuidTextLength; ++i) {
    const char c = name[i];
    const bool ok = isHyphenAt(i) ? c == '-' : (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (!ok) return false;
  }
  return true;
}

}  // namespace skiffwise
