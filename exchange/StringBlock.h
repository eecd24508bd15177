#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "exchange/JsonText.h"

// Vector instructions where the target has them, unless the build asks for
// the word-wide code that every target runs.
#if !defined(SKIFFWISE_SCALAR_SCAN) && defined(__SSE2__)
#include <emmintrin.h>
#define SKIFFWISE_SCAN_SSE2 1
#elif !defined(SKIFFWISE_SCALAR_SCAN) && defined(__ARM_NEON)
#include <arm_neon.h>
#define SKIFFWISE_SCAN_NEON 1
#endif

namespace skiffwise::json {

// The bytes of a string taken a block at a time: which of them end a run
// of plain bytes (a quotation mark, a reverse solidus or a control), and
// which lie past U+007F, each as a mask of kMarkBits bits a byte, lowest
// byte first. Where kExactStops is true every stop is exact; otherwise only
// the first is, and a mark after it may be false.
#if defined(SKIFFWISE_SCAN_SSE2)

inline constexpr const char* kScanPath = "SSE2";

struct StringBlock {
  static constexpr std::size_t kBytes = 16;
  static constexpr unsigned kMarkBits = 1;
  static constexpr bool kExactStops = true;
  __m128i bytes;

  static StringBlock load(const char* at) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))}; }
  void store(char* at) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes); }
  [[nodiscard]] std::uint64_t stops() const {
    const __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
    const __m128i backslash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
    // Unsigned: a byte below 0x20 is its own minimum with 0x1F.
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
    return static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quote, backslash), control)));
  }
  [[nodiscard]] std::uint64_t highs() const { return static_cast<std::uint32_t>(_mm_movemask_epi8(bytes)); }
};

#elif defined(SKIFFWISE_SCAN_NEON)

inline constexpr const char* kScanPath = "NEON";

struct StringBlock {
  static constexpr std::size_t kBytes = 16;
  static constexpr unsigned kMarkBits = 4;
  static constexpr bool kExactStops = true;
  uint8x16_t bytes;

  static StringBlock load(const char* at) { return {vld1q_u8(reinterpret_cast<const std::uint8_t*>(at))}; }
  void store(char* at) const { vst1q_u8(reinterpret_cast<std::uint8_t*>(at), bytes); }
  [[nodiscard]] std::uint64_t stops() const {
    const uint8x16_t quote = vceqq_u8(bytes, vdupq_n_u8('"'));
    const uint8x16_t backslash = vceqq_u8(bytes, vdupq_n_u8('\\'));
    const uint8x16_t control = vcltq_u8(bytes, vdupq_n_u8(0x20));
    return marks(vorrq_u8(vorrq_u8(quote, backslash), control));
  }
  [[nodiscard]] std::uint64_t highs() const { return marks(vtstq_u8(bytes, vdupq_n_u8(0x80))); }

 private:
  // Four bits a byte out of a lane mask of whole bytes.
  static std::uint64_t marks(uint8x16_t lanes) {
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(lanes), 4)), 0);
  }
};

#else

inline constexpr const char* kScanPath = "scalar";

struct StringBlock {
  static constexpr std::size_t kBytes = kWordBytes;
  static constexpr unsigned kMarkBits = 8;
  static constexpr bool kExactStops = false;
  std::uint64_t bytes;

  static StringBlock load(const char* at) { return {loadWord(at)}; }
  void store(char* at) const { std::memcpy(at, &bytes, kBytes); }
  [[nodiscard]] std::uint64_t stops() const { return stopBytes(bytes); }
  [[nodiscard]] std::uint64_t highs() const { return bytes & kHighs; }
};

#endif

// Index of the first byte that a block's mask marks, of a mask not empty.
[[nodiscard]] inline std::size_t firstMarked(std::uint64_t mask) {
  return static_cast<std::size_t>(std::countr_zero(mask)) / StringBlock::kMarkBits;
}

// Index of the last byte that a block's mask marks, of a mask not empty.
[[nodiscard]] inline std::size_t lastMarked(std::uint64_t mask) {
  return static_cast<std::size_t>(63 - std::countl_zero(mask)) / StringBlock::kMarkBits;
}

// The mask's marks from the block's byte n on, n below its size.
[[nodiscard]] inline std::uint64_t marksFrom(std::uint64_t mask, std::size_t n) {
  return mask & (~std::uint64_t{0} << (n * StringBlock::kMarkBits));
}

}  // namespace skiffwise::json
