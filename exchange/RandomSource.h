#pragma once

#include <span>

namespace skiffwise {

// Random bytes for names that no other process picks.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Fills bytes from the operating system's random source; false if it fails.
  [[nodiscard]] virtual bool fillRandom(std::span<unsigned char> bytes) = 0;
};

}  // namespace skiffwise
