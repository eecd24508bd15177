#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "exchange/JsonText.h"
#include "exchange/StringBlock.h"
#include "exchange/Utf8.h"

namespace skiffwise::json {

// Where a byte of the text stands: lines are counted as white space is
// passed, the only place where a line feed may stand outside a fault.
struct Position {
  std::size_t offset = 0;
  std::size_t line = 1;
  std::size_t lineStart = 0;

  [[nodiscard]] std::size_t column() const { return offset - lineStart + 1; }
};

// Sinks for the decoded bytes of a string. block() gets a block loaded
// from at, of which count bytes are the string's; a sink may store it whole.
// kOverwritesTheText is true for a sink that writes into the text itself,
// which then no longer holds what was read.

// A string that is only checked.
struct CheckedOnly {
  static constexpr bool kOverwritesTheText = false;
  void block(const char*, const StringBlock&, std::size_t) {}
  void bytes(const char*, std::size_t) {}
  void put(char) {}
};

// A string decoded into a text of its own.
struct AppendedTo {
  static constexpr bool kOverwritesTheText = false;
  std::string& text;
  void block(const char* from, const StringBlock&, std::size_t count) { text.append(from, count); }
  void bytes(const char* from, std::size_t count) { text.append(from, count); }
  void put(char c) { text += c; }
};

// The tokens of one JSON text as both readers take them: white space,
// strings with their escapes, surrogate pairs and UTF-8, literals, numbers
// and the depth of containers, with the position and reason of the first
// fault. A reader is built on it and goes on from in_.
class Scanner {
 protected:
  Scanner(const char* text, std::size_t size) : text_(text), size_(size) {}

  [[nodiscard]] bool atEnd() const { return in_ >= size_; }
  // The byte at in_; only short of the end.
  [[nodiscard]] char peek() const { return text_[in_]; }
  [[nodiscard]] bool nextIs(char c) const { return in_ < size_ && text_[in_] == c; }
  // offset on the line that in_ stands on.
  [[nodiscard]] Position positionOf(std::size_t offset) const { return {offset, line_, lineStart_}; }

  // Inline up to the first byte, which in compact text is no white space,
  // and in text written with a space after each ':' and ',' is the next.
  void skipWhiteSpace() {
    if (in_<size_&& static_cast<unsigned char>(text_[in_])> ' ') return;
    if (size_ - in_ > 1 && text_[in_] == ' ' && static_cast<unsigned char>(text_[in_ + 1]) > ' ') {
      ++in_;
      return;
    }
    passWhiteSpace();
  }

  // Past a '{' or '[', counted against the bound.
  bool enter() {
    static_assert(kMaxJsonDepth == 512, "the reason below names the bound");
    if (depth_ == kMaxJsonDepth) return fail(in_, "nesting deeper than 512 containers");
    ++depth_;
    ++in_;
    return true;
  }
  void leave() { --depth_; }

  bool passLiteral(std::string_view word) {
    if (size_ - in_ < word.size() || std::memcmp(text_ + in_, word.data(), word.size()) != 0) {
      return fail(in_, "invalid literal");
    }
    in_ += word.size();
    return true;
  }

  bool passNumber() { return json::passNumber({text_, size_}, in_) || fail(in_, "invalid number"); }

  // After a member name: past the ':' and the white space around it.
  bool passColon() {
    skipWhiteSpace();
    if (!nextIs(':')) return fail(in_, "expected ':'");
    ++in_;
    skipWhiteSpace();
    return true;
  }

  // A value that is no container, at in_ and short of the end: passed,
  // with what it is, and a string's text as readString gives it.
  struct Scalar {
    enum class Kind { string, boolean, null, number } kind = Kind::null;
    std::string_view text;
    bool truth = false;
  };
  bool readScalar(std::string& scratch, Scalar& scalar) {
    const char c = peek();
    if (c == '"') {
      scalar.kind = Scalar::Kind::string;
      ++in_;
      return readString(scratch, scalar.text);
    }
    if (c == 't' || c == 'f') {
      scalar.kind = Scalar::Kind::boolean;
      scalar.truth = c == 't';
      return passLiteral(scalar.truth ? "true" : "false");
    }
    if (c == 'n') {
      scalar.kind = Scalar::Kind::null;
      return passLiteral("null");
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      scalar.kind = Scalar::Kind::number;
      return passNumber();
    }
    return fail(in_, "expected a value");
  }

  // From past the opening quotation mark to past the closing one: a view of
  // the text itself when the string has no escape, otherwise its decoded
  // bytes in scratch.
  bool readString(std::string& scratch, std::string_view& value) {
    const std::size_t start = in_;
    CheckedOnly checked;
    if (!walkString(checked)) return false;
    value = std::string_view(text_ + start, in_ - start - 1);
    if (value.find('\\') != std::string_view::npos) value = decoded(start, scratch);
    return true;
  }

  // The string from start once more, checked before, its escapes decoded
  // into scratch; apart from the reading loops, as escapes in names are rare.
  [[gnu::noinline]] std::string_view decoded(std::size_t start, std::string& scratch) {
    const std::size_t end = in_;
    scratch.clear();
    AppendedTo sink{scratch};
    in_ = start;
    static_cast<void>(walkString(sink));
    in_ = end;
    return scratch;
  }

  // From past the opening quotation mark to past the closing one, every
  // byte checked and the decoded bytes handed to sink. The scan reads no
  // byte that the UTF-8 check has not read first, so that a sink that
  // overwrites the text never writes over a byte still to be checked.
  // Faults are told in the order of the text: ill-formed UTF-8 before
  // another fault of the same string.
  template <typename Sink>
  bool walkString(Sink& sink) {
    const std::size_t start = in_;
    const char* p = text_ + in_;
    const char* const end = text_ + size_;
    while (true) {
      p = passPlain(p, text_ + checked_, sink);
      // An escape may stand across the frontier of the check.
      if (text_ + checked_ - p < 2 && checked_ < size_) {
        checkFurther();
        continue;
      }
      if (firstInvalid_ < offset(p)) return invalidUtf8<Sink>(start);
      if (p == end) return fail(offset(p), "unterminated string");
      if (*p == '"') break;
      if (*p != '\\') return fail(offset(p), "unescaped control character in a string");
      p = escape(p, end, sink);
      if (p == nullptr) return false;
    }
    in_ = offset(p) + 1;
    return true;
  }

  // Whether the first count bytes from offset are well-formed UTF-8, as far
  // as the check has come; false when it has not come that far.
  [[nodiscard]] bool checkedAsUtf8(std::size_t offset, std::size_t count) const {
    return offset + count <= checked_ && firstInvalid_ >= offset + count;
  }

  // A fault at offset on the line that in_ stands on, or at position.
  bool fail(std::size_t offset, const char* reason) { return fail(positionOf(offset), reason); }
  bool fail(Position position, const char* reason) {
    fault_ = position;
    reason_ = reason;
    return false;
  }

  [[nodiscard]] const Position& fault() const { return fault_; }
  [[nodiscard]] const char* reason() const { return reason_; }

  const char* const text_;
  const std::size_t size_;
  std::size_t in_ = 0;
  // Containers open at in_.
  std::size_t depth_ = 0;

 private:
  [[nodiscard]] std::size_t offset(const char* p) const { return static_cast<std::size_t>(p - text_); }

  [[gnu::noinline]] void passWhiteSpace() {
    while (in_ < size_) {
      const char c = text_[in_];
      if (static_cast<unsigned char>(c) > ' ') return;
      if (c == '\n') {
        ++line_;
        lineStart_ = in_ + 1;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++in_;
    }
  }

  // The UTF-8 of the next stretch of the text, a chunk that ends before a
  // character, so that each chunk is checked alone. Once a fault is found
  // the rest need not be: the scan stops at it.
  void checkFurther() {
    std::size_t to = size_;
    if (size_ - checked_ > kCheckedAhead) {
      to = checked_ + kCheckedAhead;
      for (std::size_t back = 0; back < 3 && isUtf8Continuation(text_[to]); ++back) --to;
    }
    const std::size_t invalid = firstInvalidUtf8(std::string_view(text_ + checked_, to - checked_));
    if (invalid < to - checked_) {
      firstInvalid_ = checked_ + invalid;
      to = size_;
    }
    checked_ = to;
  }

  // Up to the first byte that ends a run of plain bytes, or to end. Escapes
  // of one character, as every "\\/" of a path is, do not end it: the next
  // block is loaded where the escape ends.
  template <typename Sink>
  static const char* passPlain(const char* p, const char* end, Sink& sink) {
    while (end - p >= static_cast<std::ptrdiff_t>(StringBlock::kBytes)) {
      const StringBlock block = StringBlock::load(p);
      const std::uint64_t stops = block.stops();
      const std::size_t count = stops == 0 ? StringBlock::kBytes : firstMarked(stops);
      sink.block(p, block, count);
      p += count;
      if (stops == 0) continue;
      if (!passShortEscape(p, end, sink)) return p;
      if constexpr (StringBlock::kExactStops) {
        // The block's other stops are known: the bytes up to the next one
        // are taken from a block loaded past the escape, not looked at again.
        for (std::size_t from = count + 2;
             from < StringBlock::kBytes && end - p >= static_cast<std::ptrdiff_t>(StringBlock::kBytes);) {
          const std::uint64_t rest = marksFrom(stops, from);
          if (rest == 0) break;
          const std::size_t at = firstMarked(rest);
          sink.block(p, StringBlock::load(p), at - from);
          p += at - from;
          if (!passShortEscape(p, end, sink)) return p;
          from = at + 2;
        }
      }
    }
    while (true) {
      const char* q = p;
      while (q < end && !isStopByte(*q)) ++q;
      sink.bytes(p, static_cast<std::size_t>(q - p));
      p = q;
      // p may stand past end: past a \u escape beyond the check's frontier.
      if (p >= end || !passShortEscape(p, end, sink)) return p;
    }
  }

  // At a stop: past an escape of one character other than \u, its byte
  // handed to sink; false at any other stop.
  template <typename Sink>
  static bool passShortEscape(const char*& p, const char* end, Sink& sink) {
    if (*p != '\\' || end - p < 2) return false;
    const char decoded = kEscapes[static_cast<unsigned char>(p[1])];
    if (decoded == 0 || decoded == 'u') return false;
    sink.put(decoded);
    p += 2;
    return true;
  }

  // At a reverse solidus that passShortEscape did not pass: past the \u
  // escape, or null when it is none.
  template <typename Sink>
  const char* escape(const char* p, const char* end, Sink& sink) {
    if (end - p < 2) return failed(p + 1, "unterminated string");
    // passShortEscape took the escapes of one character.
    if (kEscapes[static_cast<unsigned char>(p[1])] != 'u') return failed(p + 1, "invalid escape");
    std::uint32_t unit = 0;
    if (!unicodeUnit(p + 2, end, unit)) return nullptr;
    p += 6;
    std::uint32_t codePoint = unit;
    if (isLowSurrogate(unit)) return failed(p, "lone low surrogate escape");
    if (isHighSurrogate(unit)) {
      if (end - p < 2 || p[0] != '\\' || p[1] != 'u') return failed(p, "lone high surrogate escape");
      std::uint32_t low = 0;
      if (!unicodeUnit(p + 2, end, low)) return nullptr;
      p += 6;
      if (!isLowSurrogate(low)) return failed(p, "lone high surrogate escape");
      codePoint = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    char utf8[4];
    sink.bytes(utf8, putUtf8(utf8, codePoint));
    return p;
  }

  // The code unit of the four hexadecimal digits of a \u escape at p.
  bool unicodeUnit(const char* p, const char* end, std::uint32_t& unit) {
    unit = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      if (p + i == end) return fail(offset(p + i), "unterminated string");
      const std::uint8_t digit = kHexDigits[static_cast<unsigned char>(p[i])];
      if (digit == 0xFF) return fail(offset(p + i), "invalid \\u escape");
      unit = unit * 16 + digit;
    }
    return true;
  }

  // Ill-formed UTF-8 in the string that starts at start, where the first
  // ill-formed sequence of the text is: the strings before were whole, and
  // a byte past U+007F outside a string fails the scan where it stands.
  // Where the sink overwrote the text, the string is named by where it
  // starts.
  template <typename Sink>
  bool invalidUtf8(std::size_t start) {
    return fail(Sink::kOverwritesTheText ? start - 1 : firstInvalid_, "invalid UTF-8");
  }

  const char* failed(const char* at, const char* reason) {
    fail(offset(at), reason);
    return nullptr;
  }

  // The UTF-8 of the text is checked a chunk at a time ahead of the scan,
  // which keeps the chunk in the cache for it, and a text refused early is
  // not read to its end.
  static constexpr std::size_t kCheckedAhead = std::size_t{16} << 10;
  // The bytes before checked_ are checked; firstInvalid_ is where the
  // first ill-formed sequence among them starts, or the text's size.
  std::size_t checked_ = 0;
  std::size_t firstInvalid_ = size_;
  std::size_t line_ = 1;
  std::size_t lineStart_ = 0;
  Position fault_;
  const char* reason_ = "";
};

}  // namespace skiffwise::json
