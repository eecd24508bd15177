#include "exchange/Utf8.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "exchange/StringBlock.h"

#if defined(SKIFFWISE_SCAN_SSE2)
#include <tmmintrin.h>
#endif

namespace skiffwise {

namespace {

// The byte at which an ill-formed sequence starts, known to be in text.
std::size_t whereInvalid(std::string_view text) {
  std::size_t at = 0;
  while (true) {
    const std::size_t length = utf8SequenceLength(text.substr(at));
    if (length == 0) return at;
    at += length;
  }
}

#if !defined(SKIFFWISE_SCAN_NEON)

// A shift-based automaton over the sequences that utf8SequenceLength
// takes: each state is a bit offset, and row[byte] holds, at each state's
// offset, the offset of the state that byte leads to, so one shift is one
// step. States: 0 accepts; 6 has failed for good; the others wait for
// continuation bytes.
enum : unsigned {
  kAccept = 0,
  kFailed = 6,
  kOneMore = 12,
  kTwoMore = 18,
  kAfterE0 = 24,  // A0..BF, then one more
  kAfterED = 30,  // 80..9F, then one more
  kThreeMore = 36,
  kAfterF0 = 42,  // 90..BF, then two more
  kAfterF4 = 48,  // 80..8F, then two more
};

constexpr unsigned next(unsigned state, unsigned byte) {
  const bool continuation = byte >= 0x80 && byte <= 0xBF;
  switch (state) {
    case kAccept:
      if (byte < 0x80) return kAccept;
      if (byte >= 0xC2 && byte <= 0xDF) return kOneMore;
      if (byte == 0xE0) return kAfterE0;
      if (byte == 0xED) return kAfterED;
      if (byte >= 0xE1 && byte <= 0xEF) return kTwoMore;
      if (byte == 0xF0) return kAfterF0;
      if (byte >= 0xF1 && byte <= 0xF3) return kThreeMore;
      if (byte == 0xF4) return kAfterF4;
      return kFailed;
    case kOneMore:
      return continuation ? kAccept : kFailed;
    case kTwoMore:
      return continuation ? kOneMore : kFailed;
    case kThreeMore:
      return continuation ? kTwoMore : kFailed;
    case kAfterE0:
      return byte >= 0xA0 && byte <= 0xBF ? kOneMore : kFailed;
    case kAfterED:
      return byte >= 0x80 && byte <= 0x9F ? kOneMore : kFailed;
    case kAfterF0:
      return byte >= 0x90 && byte <= 0xBF ? kTwoMore : kFailed;
    case kAfterF4:
      return byte >= 0x80 && byte <= 0x8F ? kTwoMore : kFailed;
    default:
      return kFailed;
  }
}

constexpr std::array<std::uint64_t, 256> kRows = [] {
  std::array<std::uint64_t, 256> rows{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    for (unsigned state = kAccept; state <= kAfterF4; state += 6) {
      rows[byte] |= std::uint64_t{next(state, byte)} << state;
    }
  }
  return rows;
}();

// Where the UTF-8 check has no shuffle of bytes.
std::size_t firstInvalidByAutomaton(std::string_view text) {
  using json::StringBlock;
  std::uint64_t state = kAccept;
  const auto accepted = [&state] { return (state & 63) == kAccept; };
  const auto step = [&state](char c) { state = kRows[static_cast<unsigned char>(c)] >> (state & 63); };
  // A block at a time: ASCII between whole characters leaves the automaton
  // where it is, so only the bytes from a block's first one past U+007F
  // (or its first, within a character) to its last are stepped, and a
  // character still open before an ASCII byte is cut off.
  std::size_t at = 0;
  for (; text.size() - at >= StringBlock::kBytes; at += StringBlock::kBytes) {
    const std::uint64_t highs = StringBlock::load(text.data() + at).highs();
    if (highs == 0) {
      if (!accepted()) return whereInvalid(text);
      continue;
    }
    const std::size_t to = json::lastMarked(highs) + 1;
    for (std::size_t i = accepted() ? json::firstMarked(highs) : 0; i < to; ++i) step(text[at + i]);
    if (to < StringBlock::kBytes && !accepted()) return whereInvalid(text);
  }
  for (; at < text.size(); ++at) step(text[at]);
  return accepted() ? text.size() : whereInvalid(text);
}

#endif

#if defined(SKIFFWISE_SCAN_SSE2) || defined(SKIFFWISE_SCAN_NEON)

// The lookup-table check of Keiser and Lemire, sixteen bytes at a time:
// each pair of a byte and the one before it is looked up by three nibbles
// in tables of the faults that such a pair can be, and the continuation
// bytes that a character of three or four bytes needs are checked against
// the lead two or three bytes before them. SSE2 has no byte shuffle: on
// x86-64 the check runs where the processor has SSSE3, as all but the
// oldest have, and the automaton above where it has not.
#if defined(SKIFFWISE_SCAN_SSE2)
#define SKIFFWISE_SHUFFLES [[gnu::target("ssse3")]]
using Bytes = __m128i;
SKIFFWISE_SHUFFLES Bytes load(const char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
SKIFFWISE_SHUFFLES Bytes all(std::uint8_t byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
SKIFFWISE_SHUFFLES Bytes table(const std::array<std::uint8_t, 16>& entries) {
  return load(reinterpret_cast<const char*>(entries.data()));
}
SKIFFWISE_SHUFFLES Bytes either(Bytes a, Bytes b) { return _mm_or_si128(a, b); }
SKIFFWISE_SHUFFLES Bytes both(Bytes a, Bytes b) { return _mm_and_si128(a, b); }
SKIFFWISE_SHUFFLES Bytes differ(Bytes a, Bytes b) { return _mm_xor_si128(a, b); }
SKIFFWISE_SHUFFLES Bytes less(Bytes a, std::uint8_t byte) { return _mm_subs_epu8(a, all(byte)); }
SKIFFWISE_SHUFFLES Bytes lookUp(Bytes entries, Bytes nibbles) { return _mm_shuffle_epi8(entries, nibbles); }
SKIFFWISE_SHUFFLES Bytes highNibbles(Bytes a) { return both(_mm_srli_epi16(a, 4), all(0x0F)); }
SKIFFWISE_SHUFFLES bool any(Bytes a) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_setzero_si128())) != 0xFFFF;
}
SKIFFWISE_SHUFFLES bool ascii(Bytes a) { return _mm_movemask_epi8(a) == 0; }
// Each of current's bytes n before it, from previous where they lie there.
template <int N>
SKIFFWISE_SHUFFLES Bytes before(Bytes current, Bytes previous) {
  return _mm_alignr_epi8(current, previous, 16 - N);
}
#else
#define SKIFFWISE_SHUFFLES
using Bytes = uint8x16_t;
Bytes load(const char* at) { return vld1q_u8(reinterpret_cast<const std::uint8_t*>(at)); }
Bytes all(std::uint8_t byte) { return vdupq_n_u8(byte); }
Bytes table(const std::array<std::uint8_t, 16>& entries) { return vld1q_u8(entries.data()); }
Bytes either(Bytes a, Bytes b) { return vorrq_u8(a, b); }
Bytes both(Bytes a, Bytes b) { return vandq_u8(a, b); }
Bytes differ(Bytes a, Bytes b) { return veorq_u8(a, b); }
Bytes less(Bytes a, std::uint8_t byte) { return vqsubq_u8(a, all(byte)); }
Bytes lookUp(Bytes entries, Bytes nibbles) { return vqtbl1q_u8(entries, nibbles); }
Bytes highNibbles(Bytes a) { return vshrq_n_u8(a, 4); }
bool any(Bytes a) { return vmaxvq_u8(a) != 0; }
bool ascii(Bytes a) { return vmaxvq_u8(a) < 0x80; }
template <int N>
Bytes before(Bytes current, Bytes previous) {
  return vextq_u8(previous, current, 16 - N);
}
#endif

constexpr std::size_t kBlock = 16;

// The faults a byte and the one before it can be, a bit each.
enum : std::uint8_t {
  kTooShort = 1 << 0,   // a lead, then no continuation
  kTooLong = 1 << 1,    // ASCII, then a continuation
  kOverlong3 = 1 << 2,  // E0, then 80..9F
  kTooLarge = 1 << 3,   // F4, then 90..BF, or F5 on, then 90..BF
  kSurrogate = 1 << 4,  // ED, then A0..BF
  kOverlong2 = 1 << 5,  // C0 or C1, then a continuation
  kFourBy80 = 1 << 6,   // F0, then 80..8F (overlong), or F5 on, then 80..8F
  kTwoContinuations = 1 << 7,
  kCarry = kTooShort | kTooLong | kTwoContinuations,
};

// By the high nibble of the byte before.
constexpr std::array<std::uint8_t, 16> kFirstHigh = {kTooLong,
                                                     kTooLong,
                                                     kTooLong,
                                                     kTooLong,
                                                     kTooLong,
                                                     kTooLong,
                                                     kTooLong,
                                                     kTooLong,
                                                     kTwoContinuations,
                                                     kTwoContinuations,
                                                     kTwoContinuations,
                                                     kTwoContinuations,
                                                     kTooShort | kOverlong2,
                                                     kTooShort,
                                                     kTooShort | kOverlong3 | kSurrogate,
                                                     kTooShort | kTooLarge | kFourBy80};
// By the low nibble of the byte before.
constexpr std::array<std::uint8_t, 16> kFirstLow = {kCarry | kOverlong3 | kOverlong2 | kFourBy80,
                                                    kCarry | kOverlong2,
                                                    kCarry,
                                                    kCarry,
                                                    kCarry | kTooLarge,
                                                    kCarry | kTooLarge | kFourBy80,
                                                    kCarry | kTooLarge | kFourBy80,
                                                    kCarry | kTooLarge | kFourBy80,
                                                    kCarry | kTooLarge | kFourBy80,
                                                    kCarry | kTooLarge | kFourBy80,
                                                    kCarry | kTooLarge | kFourBy80,
                                                    kCarry | kTooLarge | kFourBy80,
                                                    kCarry | kTooLarge | kFourBy80,
                                                    kCarry | kTooLarge | kFourBy80 | kSurrogate,
                                                    kCarry | kTooLarge | kFourBy80,
                                                    kCarry | kTooLarge | kFourBy80};
// By the high nibble of the byte itself.
constexpr std::array<std::uint8_t, 16> kSecondHigh = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kFourBy80,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort};

// The faults of current, given the block before it: a continuation is
// two after another exactly where a character of three or four bytes
// needs it.
SKIFFWISE_SHUFFLES Bytes faults(Bytes current, Bytes previous) {
  const Bytes one = before<1>(current, previous);
  const Bytes pairs =
      both(both(lookUp(table(kFirstHigh), highNibbles(one)), lookUp(table(kFirstLow), both(one, all(0x0F)))),
           lookUp(table(kSecondHigh), highNibbles(current)));
  const Bytes needed = both(either(less(before<2>(current, previous), 0xE0 - 0x80),
                                   less(before<3>(current, previous), 0xF0 - 0x80)),
                            all(0x80));
  return differ(pairs, needed);
}

// Whether the last three bytes of a block start a character that goes on.
SKIFFWISE_SHUFFLES bool endsInside(Bytes a) {
  static constexpr std::array<std::uint8_t, 16> kLast = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xDF, 0xBF};
#if defined(SKIFFWISE_SCAN_SSE2)
  return any(_mm_subs_epu8(a, table(kLast)));
#else
  return any(vqsubq_u8(a, table(kLast)));
#endif
}

SKIFFWISE_SHUFFLES bool wellFormed(std::string_view text) {
  const char* const p = text.data();
  const std::size_t size = text.size();
  Bytes previous = all(0);
  Bytes found = all(0);
  bool pending = false;
  std::size_t at = 0;
  for (; size - at >= 4 * kBlock; at += 4 * kBlock) {
    const Bytes blocks[4] = {load(p + at), load(p + at + kBlock), load(p + at + 2 * kBlock),
                             load(p + at + 3 * kBlock)};
    // ASCII between whole characters passes four blocks at a time.
    if (ascii(either(either(blocks[0], blocks[1]), either(blocks[2], blocks[3])))) {
      if (pending) return false;
      previous = blocks[3];
      continue;
    }
    for (const Bytes& block : blocks) {
      found = either(found, faults(block, previous));
      previous = block;
    }
    pending = endsInside(previous);
  }
  for (; size - at >= kBlock; at += kBlock) {
    const Bytes block = load(p + at);
    found = either(found, faults(block, previous));
    previous = block;
  }
  // The rest padded with zeros, at least one, which fail a character cut off.
  char rest[kBlock] = {};
  std::memcpy(rest, p + at, size - at);
  found = either(found, faults(load(rest), previous));
  return !any(found);
}

#endif

}  // namespace

std::size_t firstInvalidUtf8(std::string_view text) {
#if defined(SKIFFWISE_SCAN_SSE2)
  static const bool kShuffles = __builtin_cpu_supports("ssse3");
  if (!kShuffles) return firstInvalidByAutomaton(text);
#elif !defined(SKIFFWISE_SCAN_NEON)
  return firstInvalidByAutomaton(text);
#endif
#if defined(SKIFFWISE_SCAN_SSE2) || defined(SKIFFWISE_SCAN_NEON)
  return wellFormed(text) ? text.size() : whereInvalid(text);
#endif
}

}  // namespace skiffwise
