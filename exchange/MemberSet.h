#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace skiffwise {

// The members of one record as its reader finds them: by exact name, each
// required and allowed once; any other name is a member that is skipped.
template <std::size_t N>
class MemberSet {
 public:
  static_assert(N <= 8, "seen members are kept in one byte");
  // A name that names no member of the set.
  static constexpr std::size_t kSkipped = N;
  // No member at all: before the first, or between two.
  static constexpr std::size_t kNone = N + 1;

  // A name of 16 bytes or more indexes past the words: no constant.
  consteval explicit MemberSet(std::array<std::string_view, N> names) : names_(names) {
    for (std::size_t i = 0; i < N; ++i) {
      // The name and its closing quotation mark, in two words.
      for (std::size_t at = 0; at <= names[i].size(); ++at) {
        const auto byte = static_cast<std::uint64_t>(at < names[i].size() ? names[i][at] : '"') & 0xFF;
        quoted_[i][at / 8] |= byte << (8 * (at % 8));
        masks_[i][at / 8] |= std::uint64_t{0xFF} << (8 * (at % 8));
      }
    }
  }

  // The bytes a name is read in whole by nameAtFront.
  static constexpr std::size_t kFrontBytes = 16;

  // The member whose name and closing quotation mark stand at the front of
  // text, which holds kFrontBytes, or kNone; length is then the name's.
  // Word compares, without looking for the end of the name first.
  [[nodiscard]] std::size_t nameAtFront(const char* text, std::size_t& length) const {
    const std::uint64_t first = load(text);
    for (std::size_t i = 0; i < N; ++i) {
      if (((first ^ quoted_[i][0]) & masks_[i][0]) != 0) continue;
      if (masks_[i][1] != 0 && ((load(text + 8) ^ quoted_[i][1]) & masks_[i][1]) != 0) continue;
      length = names_[i].size();
      return i;
    }
    return kNone;
  }

  // The member that name names, or kSkipped.
  [[nodiscard]] std::size_t find(std::string_view name) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (names_[i].size() == name.size() && sameBytes(names_[i].data(), name.data(), name.size())) return i;
    }
    return kSkipped;
  }

  [[nodiscard]] constexpr std::string_view name(std::size_t member) const { return names_[member]; }

  // The members seen so far in one object.
  class Seen {
   public:
    // False when the member stood in the object before.
    [[nodiscard]] bool take(std::size_t member) {
      const auto bit = static_cast<std::uint8_t>(1u << member);
      if (bits_ & bit) return false;
      bits_ = static_cast<std::uint8_t>(bits_ | bit);
      return true;
    }
    // The first member not seen, or kSkipped when every one was.
    [[nodiscard]] std::size_t firstMissing() const {
      for (std::size_t i = 0; i < N; ++i) {
        if (!(bits_ & (1u << i))) return i;
      }
      return kSkipped;
    }

   private:
    std::uint8_t bits_ = 0;
  };

 private:
  // Names are short: two overlapping word loads compare all of one.
  static bool sameBytes(const char* a, const char* b, std::size_t size) {
    if (size >= 8 && size <= 16) return word<std::uint64_t>(a, b, 0) && word<std::uint64_t>(a, b, size - 8);
    if (size >= 4 && size < 8) return word<std::uint32_t>(a, b, 0) && word<std::uint32_t>(a, b, size - 4);
    return std::memcmp(a, b, size) == 0;
  }

  template <typename Word>
  static bool word(const char* a, const char* b, std::size_t at) {
    Word x = 0;
    Word y = 0;
    std::memcpy(&x, a + at, sizeof x);
    std::memcpy(&y, b + at, sizeof y);
    return x == y;
  }

  static std::uint64_t load(const char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
  }

  std::array<std::string_view, N> names_;
  std::array<std::array<std::uint64_t, 2>, N> quoted_{};
  std::array<std::array<std::uint64_t, 2>, N> masks_{};
};

}  // namespace skiffwise
