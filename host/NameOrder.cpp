#include "host/NameOrder.h"

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>

#include "exchange/Utf8.h"
#include "host/CaseFoldingTable.h"

namespace skiffwise {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

using FoldedCharacter = std::array<char32_t, 3>;

// The characters of most names, Latin, Greek, Cyrillic and Armenian ones,
// find their folding without a search: each of those below kIndexed by
// its place in kCaseFoldings, plus one, or 0 for none.
constexpr char32_t kIndexed = 0x600;
constexpr auto kIndex = [] {
  std::array<std::uint16_t, kIndexed> index{};
  for (std::size_t at = 0; at < kCaseFoldings.size() && kCaseFoldings[at].character < kIndexed; ++at) {
    index[kCaseFoldings[at].character] = static_cast<std::uint16_t>(at + 1);
  }
  return index;
}();

// How c folds in full case folding; none for a character that is its own
// folding, one that is not a character at all included.
const FoldedCharacter* caseFoldingOf(char32_t c) {
  if (c < kIndexed) {
    const std::size_t place = kIndex[c];
    return place == 0 ? nullptr : &kCaseFoldings[place - 1].folded;
  }
  const auto* found = std::lower_bound(
      kCaseFoldings.begin(), kCaseFoldings.end(), c,
      [](const CaseFoldingEntry& entry, char32_t wanted) { return entry.character < wanted; });
  if (found != kCaseFoldings.end() && found->character == c) return &found->folded;
  return nullptr;
}

// Walks a name as a sequence of digit runs and folded characters.
class NameReader {
 public:
  explicit NameReader(std::string_view text) : text_(text) {}

  [[nodiscard]] bool done() const { return !pending() && at_ == text_.size(); }
  [[nodiscard]] bool atDigit() const { return !pending() && isDigit(text_[at_]); }

  // The run of digits from here, without its leading zeros.
  std::string_view digitRun() {
    while (at_ < text_.size() && text_[at_] == '0' && at_ + 1 < text_.size() && isDigit(text_[at_ + 1]))
      ++at_;
    const std::size_t start = at_;
    while (at_ < text_.size() && isDigit(text_[at_])) ++at_;
    return text_.substr(start, at_ - start);
  }

  char32_t character() {
    if (pending()) return (*folded_)[next_++];
    const std::string_view rest = text_.substr(at_);
    const std::size_t length = utf8SequenceLength(rest);
    if (length == 0) {
      // Not UTF-8 after all: the byte stands for itself, folded as nothing.
      ++at_;
      return static_cast<unsigned char>(rest.front());
    }
    const char32_t c = utf8CodePoint(rest, length);
    at_ += length;
    folded_ = caseFoldingOf(c);
    if (folded_ == nullptr) return c;
    next_ = 1;
    return (*folded_)[0];
  }

 private:
  // Whether code points of a folding into more than one are still to come.
  [[nodiscard]] bool pending() const {
    return folded_ != nullptr && next_ < folded_->size() && (*folded_)[next_] != 0;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  // The folding of the last character, whose code points from next_ on
  // are still to come.
  const FoldedCharacter* folded_ = nullptr;
  std::size_t next_ = 0;
};

std::strong_ordering compareNumbers(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() <=> b.size();
  return a <=> b;
}

std::strong_ordering compareFolded(std::string_view a, std::string_view b) {
  NameReader left(a);
  NameReader right(b);
  while (!left.done() && !right.done()) {
    if (left.atDigit() && right.atDigit()) {
      if (const auto order = compareNumbers(left.digitRun(), right.digitRun()); std::is_neq(order))
        return order;
      continue;
    }
    if (const auto order = left.character() <=> right.character(); std::is_neq(order)) return order;
  }
  return right.done() <=> left.done();
}

}  // namespace

bool comesBefore(std::string_view a, std::string_view b) {
  if (const auto order = compareFolded(a, b); std::is_neq(order)) return std::is_lt(order);
  return a < b;
}

}  // namespace skiffwise
