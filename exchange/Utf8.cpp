#include "exchange/Utf8.h"

#include <cstdint>
#include <cstring>

namespace skiffwise {

bool isValidUtf8(std::string_view text) {
  while (!text.empty()) {
    // Pass ASCII eight bytes at a time.
    std::uint64_t word = 0;
    if (text.size() >= 8 && (std::memcpy(&word, text.data(), 8), (word & 0x8080808080808080ULL) == 0)) {
      text.remove_prefix(8);
      continue;
    }
    const std::size_t length = utf8SequenceLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

}  // namespace skiffwise
