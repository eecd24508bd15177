#include "host/NameOrder.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "exchange/Utf8.h"

namespace skiffwise {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool inRange(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

// A character as full case folding gives it: one code point, or two.
struct Folded {
  char32_t first;
  char32_t second = 0;
};

// Upper case to lower case where the two are one code point apart by a
// rule, and the few letters that full folding treats otherwise: "ß" and
// "ẞ" are "ss", "İ" is "i" and a combining dot above, the final sigma is
// "σ". The dotless "ı" stays itself.
Folded folded(char32_t c) {
  switch (c) {
    case 0xDF:
    case 0x1E9E:
      return {U's', U's'};
    case 0x130:
      return {U'i', 0x307};
    case 0x3C2:
      return {0x3C3};
    default:
      break;
  }
  if (inRange(c, U'A', U'Z') || (inRange(c, 0xC0, 0xDE) && c != 0xD7) || inRange(c, 0x391, 0x3AB) ||
      inRange(c, 0x410, 0x42F)) {
    return {c + 32};
  }
  if (inRange(c, 0x400, 0x40F)) return {c + 80};
  if (c == 0x178) return {0xFF};
  // Latin Extended-A pairs capital and small letter side by side.
  const bool evenCapital = inRange(c, 0x100, 0x137) || inRange(c, 0x14A, 0x177);
  const bool oddCapital = inRange(c, 0x139, 0x148) || inRange(c, 0x179, 0x17E);
  if ((evenCapital && c % 2 == 0) || (oddCapital && c % 2 == 1)) return {c + 1};
  return {c};
}

// Walks a name as a sequence of digit runs and folded characters.
class NameReader {
 public:
  explicit NameReader(std::string_view text) : text_(text) {}

  [[nodiscard]] bool done() const { return pending_ == 0 && at_ == text_.size(); }
  [[nodiscard]] bool atDigit() const { return pending_ == 0 && isDigit(text_[at_]); }

  // The run of digits from here, without its leading zeros.
  std::string_view digitRun() {
    while (at_ < text_.size() && text_[at_] == '0' && at_ + 1 < text_.size() && isDigit(text_[at_ + 1]))
      ++at_;
    const std::size_t start = at_;
    while (at_ < text_.size() && isDigit(text_[at_])) ++at_;
    return text_.substr(start, at_ - start);
  }

  char32_t character() {
    if (pending_ != 0) return std::exchange(pending_, 0);
    const std::string_view rest = text_.substr(at_);
    const std::size_t length = utf8SequenceLength(rest);
    if (length == 0) {
      // Not UTF-8 after all: the byte stands for itself, folded as nothing.
      ++at_;
      return static_cast<unsigned char>(rest.front());
    }
    const Folded c = folded(utf8CodePoint(rest, length));
    at_ += length;
    pending_ = c.second;
    return c.first;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  // The second code point of a folding into two, still to come.
  char32_t pending_ = 0;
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
