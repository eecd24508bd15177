#include "exchange/Utf8.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "exchange/StringBlock.h"

namespace skiffwise {

namespace {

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

// The byte at which an ill-formed sequence starts, known to be in text.
std::size_t whereInvalid(std::string_view text) {
  std::size_t at = 0;
  while (true) {
    const std::size_t length = utf8SequenceLength(text.substr(at));
    if (length == 0) return at;
    at += length;
  }
}

}  // namespace

std::size_t firstInvalidUtf8(std::string_view text) {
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

}  // namespace skiffwise
