#pragma once

#include <cstdint>
#include <string>

namespace skiffwise {

// The largest files the host reads: no request comes near 64 MiB, and a
// snapshot of 1 GiB holds about six million nodes. Without a bound a sparse
// file of a terabyte would exhaust memory.
inline constexpr std::uint64_t kMaxRequestFileSize = std::uint64_t{64} << 20;
inline constexpr std::uint64_t kMaxSnapshotFileSize = std::uint64_t{1} << 30;

// "64 MiB", "1 GiB": a bound as people read it.
[[nodiscard]] inline std::string sizeText(std::uint64_t bytes) {
  if (bytes >= (std::uint64_t{1} << 30) && bytes % (std::uint64_t{1} << 30) == 0)
    return std::to_string(bytes >> 30) + " GiB";
  if (bytes >= (std::uint64_t{1} << 20) && bytes % (std::uint64_t{1} << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace skiffwise
