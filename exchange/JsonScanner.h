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

  // Inline up to the first byte, which in compact text is no white space.
  void skipWhiteSpace() {
    if (in_<size_&& static_cast<unsigned char>(text_[in_])> ' ') return;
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
  // byte checked and the decoded bytes handed to sink. UTF-8 is checked on
  // the text as it stands, as it is read: it is well formed so exactly when
  // it is once decoded, since an escape is ASCII and decodes to whole
  // characters. Faults are told in the order of the text: ill-formed UTF-8
  // before another fault of the same string.
  template <typename Sink>
  bool walkString(Sink& sink) {
    const std::size_t start = in_;
    const char* p = text_ + in_;
    const char* const end = text_ + size_;
    std::uint64_t state = kUtf8Accept;
    while (true) {
      p = passPlain(p, end, sink, state);
      if (p == end) {
        return utf8Accepted(state) ? fail(offset(p), "unterminated string") : invalidUtf8<Sink>(start, p);
      }
      if (*p == '"') break;
      if (*p != '\\') {
        return utf8Accepted(state) ? fail(offset(p), "unescaped control character in a string")
                                   : invalidUtf8<Sink>(start, p);
      }
      const char* const backslash = p;
      // The rest of the escape is ASCII and need not be stepped.
      state = utf8Step(state, '\\');
      p = escape(p, end, sink);
      if (p == nullptr) return utf8Accepted(state) ? false : invalidUtf8<Sink>(start, backslash);
    }
    in_ = offset(p) + 1;
    return utf8Accepted(state) || invalidUtf8<Sink>(start, p);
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

  // The first count bytes at p through the UTF-8 check, of which highs
  // marks those past U+007F. ASCII between whole characters leaves the
  // check where it is, so only the bytes from the first marked one to the
  // last are stepped, and after them one ASCII byte, which fails a
  // character that it cuts off.
  static void checkUtf8(std::uint64_t& state, const char* p, std::size_t count, std::uint64_t highs) {
    highs = marksBefore(highs, count);
    std::size_t from = 0;
    std::size_t to = 0;
    if (highs != 0) {
      from = utf8Accepted(state) ? firstMarked(highs) : 0;
      to = lastMarked(highs) + 1;
    }
    for (std::size_t i = from; i < to; ++i) state = utf8Step(state, p[i]);
    if (to < count && !utf8Accepted(state)) state = utf8Step(state, p[to]);
  }

  // Up to the first byte that ends a run of plain bytes, the bytes before
  // it stepped through the UTF-8 check. One-character escapes, as every
  // "\\/" of a path is, do not end it: the next block is loaded where the
  // escape ends.
  template <typename Sink>
  static const char* passPlain(const char* p, const char* end, Sink& sink, std::uint64_t& state) {
    while (end - p >= static_cast<std::ptrdiff_t>(StringBlock::kBytes)) {
      const StringBlock block = StringBlock::load(p);
      const std::uint64_t stops = block.stops();
      const std::uint64_t highs = block.highs();
      const std::size_t count = stops == 0 ? StringBlock::kBytes : firstMarked(stops);
      sink.block(p, block, count);
      if (highs != 0 || !utf8Accepted(state)) checkUtf8(state, p, count, highs);
      p += count;
      if (stops == 0) continue;
      if (*p != '\\' || end - p < 2) return p;
      const char decoded = kEscapes[static_cast<unsigned char>(p[1])];
      if (decoded == 0 || decoded == 'u') return p;
      sink.put(decoded);
      // The escape is ASCII: it fails only a character that it cuts off.
      state = utf8Step(state, '\\');
      p += 2;
      if constexpr (StringBlock::kExactStops) {
        // The block's other stops are known: the bytes up to the next one
        // are taken from a block loaded past the escape, not looked at again.
        std::size_t from = count + 2;
        while (from < StringBlock::kBytes && end - p >= static_cast<std::ptrdiff_t>(StringBlock::kBytes)) {
          const std::uint64_t rest = marksFrom(stops, from);
          if (rest == 0) break;
          const std::size_t at = firstMarked(rest);
          const StringBlock moved = StringBlock::load(p);
          sink.block(p, moved, at - from);
          const std::uint64_t movedHighs = moved.highs();
          if (movedHighs != 0 || !utf8Accepted(state)) checkUtf8(state, p, at - from, movedHighs);
          p += at - from;
          if (*p != '\\' || end - p < 2) return p;
          const char next = kEscapes[static_cast<unsigned char>(p[1])];
          if (next == 0 || next == 'u') return p;
          sink.put(next);
          state = utf8Step(state, '\\');
          p += 2;
          from = at + 2;
        }
      }
    }
    const char* q = p;
    while (q < end && !isStopByte(*q)) state = utf8Step(state, *q++);
    sink.bytes(p, static_cast<std::size_t>(q - p));
    return q;
  }

  // At a reverse solidus: past the escape, or null when it is none.
  template <typename Sink>
  const char* escape(const char* p, const char* end, Sink& sink) {
    if (end - p < 2) return failed(p + 1, "unterminated string");
    const char decoded = kEscapes[static_cast<unsigned char>(p[1])];
    if (decoded == 0) return failed(p + 1, "invalid escape");
    if (decoded != 'u') {
      sink.put(decoded);
      return p + 2;
    }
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

  // Ill-formed UTF-8 in the string that starts at start, before at.
  template <typename Sink>
  bool invalidUtf8(std::size_t start, const char* at) {
    if constexpr (Sink::kOverwritesTheText) {
      // The text is overwritten by now: the string is named by where it starts.
      return fail(start - 1, "invalid UTF-8");
    } else {
      return fail(start + firstInvalidUtf8(std::string_view(text_ + start, offset(at) - start)),
                  "invalid UTF-8");
    }
  }

  const char* failed(const char* at, const char* reason) {
    fail(offset(at), reason);
    return nullptr;
  }

  std::size_t line_ = 1;
  std::size_t lineStart_ = 0;
  Position fault_;
  const char* reason_ = "";
};

}  // namespace skiffwise::json
