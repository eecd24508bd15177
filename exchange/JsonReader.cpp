#include "exchange/JsonReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "exchange/JsonText.h"
#include "exchange/Utf8.h"

namespace skiffwise {

namespace {

// Decoded string bytes, written in place: a call into the string library
// for every byte would cost more than the decoding itself.
class DecodeBuffer {
 public:
  void clear() { used_ = 0; }
  void put(char c) {
    if (storage_.size() == used_) grow(1);
    storage_[used_++] = c;
  }
  void append(const char* bytes, std::size_t count) {
    if (storage_.size() - used_ < count) grow(count);
    std::memcpy(storage_.data() + used_, bytes, count);
    used_ += count;
  }
  // Room for count more bytes; what is written there counts once committed.
  char* room(std::size_t count) {
    if (storage_.size() - used_ < count) grow(count);
    return storage_.data() + used_;
  }
  void commit(std::size_t count) { used_ += count; }
  std::string_view view() const { return {storage_.data(), used_}; }

 private:
  [[gnu::noinline]] void grow(std::size_t count) {
    storage_.resize(std::max(storage_.size() * 2, used_ + count + 64));
  }

  std::string storage_;
  std::size_t used_ = 0;
};

using json::firstMarkedByte;
using json::isSpecialStringByte;
using json::specialBytes;

class Reader {
 public:
  Reader(std::string_view text, JsonHandler& handler) : text_(text), handler_(handler) {}

  std::optional<JsonError> run() {
    if (!readDocument()) return error();
    return std::nullopt;
  }

 private:
  bool readDocument() {
    skipWhiteSpace();
    if (!readValue()) return false;
    while (!containers_.empty()) {
      skipWhiteSpace();
      const char opener = containers_.back();
      if (atEnd()) return fail("the text ends inside a container");
      const char c = text_[pos_];
      if (c == ',') {
        ++pos_;
        skipWhiteSpace();
        if (opener == '{' && !readKey()) return false;
        if (!readValue()) return false;
      } else if ((opener == '{' && c == '}') || (opener == '[' && c == ']')) {
        ++pos_;
        if (!closeContainer()) return false;
      } else {
        return fail(opener == '{' ? "expected ',' or '}'" : "expected ',' or ']'");
      }
    }
    skipWhiteSpace();
    if (!atEnd()) return fail("text after the top-level value");
    return true;
  }

  // Reads a scalar whole, or opens a container and reads up to its first
  // value, so that the loop above only ever resumes after a value.
  bool readValue() {
    while (true) {
      if (atEnd()) return fail("expected a value");
      const char c = text_[pos_];
      if (c == '{' || c == '[') {
        if (containers_.size() == kMaxJsonDepth) return fail("nesting deeper than 512 containers");
        ++pos_;
        containers_.push_back(c);
        if (!(c == '{' ? handler_.objectStart() : handler_.arrayStart())) return refuse();
        skipWhiteSpace();
        const char closer = c == '{' ? '}' : ']';
        if (!atEnd() && text_[pos_] == closer) {
          ++pos_;
          return closeContainer();
        }
        if (c == '{' && !readKey()) return false;
        continue;
      }
      return readScalar(c);
    }
  }

  bool closeContainer() {
    const char opener = containers_.back();
    containers_.pop_back();
    return (opener == '{' ? handler_.objectEnd() : handler_.arrayEnd()) || refuse();
  }

  bool readKey() {
    if (atEnd() || text_[pos_] != '"') return fail("expected a member name");
    std::string_view name;
    if (!readString(name)) return false;
    if (!handler_.key(name)) return refuse();
    skipWhiteSpace();
    if (atEnd() || text_[pos_] != ':') return fail("expected ':'");
    ++pos_;
    skipWhiteSpace();
    return true;
  }

  bool readScalar(char c) {
    const std::size_t start = pos_;
    if (c == '"') {
      std::string_view value;
      if (!readString(value)) return false;
      if (!handler_.string(value)) return refuseAt(start);
      return true;
    }
    if (c == 't') return readLiteral("true") && (handler_.boolean(true) || refuseAt(start));
    if (c == 'f') return readLiteral("false") && (handler_.boolean(false) || refuseAt(start));
    if (c == 'n') return readLiteral("null") && (handler_.null() || refuseAt(start));
    if (c == '-' || isDigit(c)) return readNumber() && (handler_.number() || refuseAt(start));
    return fail("expected a value");
  }

  bool readLiteral(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return fail("invalid literal");
    pos_ += word.size();
    return true;
  }

  bool readNumber() { return json::passNumber(text_, pos_) || fail("invalid number"); }

  // On success value views either the text itself or, once an escape has
  // been met, scratch_.
  bool readString(std::string_view& value) {
    const std::size_t start = ++pos_;  // past the opening quotation mark
    std::size_t in = start;
    while (true) {
      in = nextSpecialStringByte(in);
      if (in == text_.size()) return failAt(in, "unterminated string");
      const auto byte = static_cast<unsigned char>(text_[in]);
      if (byte == '"') {
        value = text_.substr(start, in - start);
        pos_ = in + 1;
        return true;
      }
      if (byte == '\\') return readEscapedString(start, in, value);
      if (byte < 0x20) return failAt(in, "unescaped control character in a string");
      const std::size_t length = utf8SequenceLength(text_.substr(in));
      if (length == 0) return failAt(in, "invalid UTF-8");
      in += length;
    }
  }

  // From the first reverse solidus on, every byte goes to scratch_: eight
  // are stored at once and as many as were plain are kept.
  bool readEscapedString(std::size_t start, std::size_t in, std::string_view& value) {
    const char* const text = text_.data();
    const std::size_t size = text_.size();
    scratch_.clear();
    scratch_.append(text + start, in - start);
    while (true) {
      if (size - in >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text + in, 8);
        std::memcpy(scratch_.room(8), &word, 8);
        const std::uint64_t special = specialBytes(word);
        if (special == 0) {
          scratch_.commit(8);
          in += 8;
          continue;
        }
        const std::size_t plain = firstMarkedByte(special);
        scratch_.commit(plain);
        in += plain;
      } else {
        while (in < size && !isSpecialStringByte(text[in])) scratch_.put(text[in++]);
        if (in == size) return failAt(in, "unterminated string");
      }
      const auto byte = static_cast<unsigned char>(text[in]);
      if (byte == '"') break;
      if (byte == '\\') {
        pos_ = in;
        if (!readEscape()) return false;
        in = pos_;
        continue;
      }
      if (byte < 0x20) return failAt(in, "unescaped control character in a string");
      const std::size_t length = utf8SequenceLength(text_.substr(in));
      if (length == 0) return failAt(in, "invalid UTF-8");
      scratch_.append(text + in, length);
      in += length;
    }
    value = scratch_.view();
    pos_ = in + 1;
    return true;
  }

  std::size_t nextSpecialStringByte(std::size_t from) const {
    while (text_.size() - from >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, text_.data() + from, 8);
      if (const std::uint64_t special = specialBytes(word)) return from + firstMarkedByte(special);
      from += 8;
    }
    while (from < text_.size() && !isSpecialStringByte(text_[from])) ++from;
    return from;
  }

  bool readEscape() {
    ++pos_;  // reverse solidus
    if (atEnd()) return fail("unterminated string");
    const char decoded = json::kEscapes[static_cast<unsigned char>(text_[pos_])];
    if (decoded == 0) return fail("invalid escape");
    ++pos_;
    if (decoded != 'u') {
      scratch_.put(decoded);
      return true;
    }
    return readUnicodeEscape();
  }

  bool readUnicodeEscape() {
    std::uint32_t unit = 0;
    if (!readHex4(unit)) return false;
    std::uint32_t codePoint = unit;
    if (json::isLowSurrogate(unit)) return fail("lone low surrogate escape");
    if (json::isHighSurrogate(unit)) {
      if (text_.substr(pos_, 2) != "\\u") return fail("lone high surrogate escape");
      pos_ += 2;
      std::uint32_t low = 0;
      if (!readHex4(low)) return false;
      if (!json::isLowSurrogate(low)) return fail("lone high surrogate escape");
      codePoint = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    scratch_.commit(json::putUtf8(scratch_.room(4), codePoint));
    return true;
  }

  bool readHex4(std::uint32_t& unit) {
    if (text_.size() - pos_ < 4) {
      for (; !atEnd(); ++pos_) {
        if (json::kHexDigits[static_cast<unsigned char>(text_[pos_])] == 0xFF)
          return fail("invalid \\u escape");
      }
      return fail("unterminated string");
    }
    unit = json::hex4(text_.data() + pos_);
    if (unit > 0xFFFF) {
      while (json::kHexDigits[static_cast<unsigned char>(text_[pos_])] != 0xFF) ++pos_;
      return fail("invalid \\u escape");
    }
    pos_ += 4;
    return true;
  }

  void skipWhiteSpace() {
    while (!atEnd()) {
      const char c = text_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      ++pos_;
    }
  }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  bool atEnd() const { return pos_ >= text_.size(); }

  bool fail(const char* reason) { return failAt(pos_, reason); }
  bool failAt(std::size_t at, const char* reason) {
    pos_ = at;
    errorAt_ = at;
    reason_ = reason;
    return false;
  }
  bool refuse() { return refuseAt(pos_); }
  bool refuseAt(std::size_t at) {
    errorAt_ = at;
    reason_ = handler_.failureReason();
    return false;
  }

  JsonError error() const {
    const std::string_view before = text_.substr(0, std::min(errorAt_, text_.size()));
    const std::size_t lineStart = before.rfind('\n');
    JsonError e;
    e.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    e.column = 1 + (lineStart == std::string_view::npos ? before.size() : before.size() - lineStart - 1);
    e.reason = reason_;
    return e;
  }

  std::string_view text_;
  JsonHandler& handler_;
  std::size_t pos_ = 0;
  std::vector<char> containers_;
  DecodeBuffer scratch_;
  std::size_t errorAt_ = 0;
  std::string reason_;
};

}  // namespace

std::optional<JsonError> readJson(std::string_view text, JsonHandler& handler) {
  return Reader(text, handler).run();
}

}  // namespace skiffwise
