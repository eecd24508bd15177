#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace skiffwise {

// Containers (objects and arrays) may nest this deep, no deeper.
inline constexpr std::size_t kMaxJsonDepth = 512;

}  // namespace skiffwise

// The pieces of JSON text reading that the scanner is made of: finding,
// eight bytes at a time, the bytes a string cannot pass over as they are,
// and the tables of escapes.
namespace skiffwise::json {

// Words are read in memory order, lowest byte first, as every target has it.
static_assert(std::endian::native == std::endian::little, "words are taken apart as little-endian");

inline constexpr std::size_t kWordBytes = sizeof(std::uint64_t);
inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighs = kOnes * 0x80;

// A mask with the high bit set in the first byte of the word that ends a
// run of a string's bytes (a quotation mark, a reverse solidus or a
// control), and in none before it; none is set when there is no such byte.
// Bytes past U+007F pass: their UTF-8 is checked apart. A borrow only ever
// marks a byte after the first true one.
[[nodiscard]] inline std::uint64_t stopBytes(std::uint64_t word) {
  const std::uint64_t quote = word ^ (kOnes * '"');
  const std::uint64_t backslash = word ^ (kOnes * '\\');
  return (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) | ((word - kOnes * 0x20) & ~word)) &
         kHighs;
}

[[nodiscard]] inline std::uint64_t loadWord(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, kWordBytes);
  return word;
}

[[nodiscard]] inline bool isStopByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte == '"' || byte == '\\' || byte < 0x20;
}

// Passes the number that starts at at, checked against the grammar only;
// false with at where it breaks the grammar.
[[nodiscard]] inline bool passNumber(std::string_view text, std::size_t& at) {
  const auto digit = [&] { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
  const auto digits = [&] {
    while (digit()) ++at;
  };
  if (text[at] == '-') ++at;
  if (!digit()) return false;
  if (text[at] == '0') {
    ++at;
  } else {
    digits();
  }
  if (at < text.size() && text[at] == '.') {
    ++at;
    if (!digit()) return false;
    digits();
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (!digit()) return false;
    digits();
  }
  return true;
}

// What the character after a reverse solidus stands for: the byte itself,
// 'u' for a \u escape (decoded apart), 0 for no escape at all.
inline constexpr std::array<char, 256> kEscapes = [] {
  std::array<char, 256> table{};
  table['"'] = '"';
  table['\\'] = '\\';
  table['/'] = '/';
  table['b'] = '\b';
  table['f'] = '\f';
  table['n'] = '\n';
  table['r'] = '\r';
  table['t'] = '\t';
  table['u'] = 'u';
  return table;
}();

// The value of a hexadecimal digit, or 0xFF.
inline constexpr std::array<std::uint8_t, 256> kHexDigits = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(0xFF);
  for (unsigned c = '0'; c <= '9'; ++c) table[c] = static_cast<std::uint8_t>(c - '0');
  for (unsigned c = 'a'; c <= 'f'; ++c) table[c] = static_cast<std::uint8_t>(c - 'a' + 10);
  for (unsigned c = 'A'; c <= 'F'; ++c) table[c] = static_cast<std::uint8_t>(c - 'A' + 10);
  return table;
}();

[[nodiscard]] inline bool isHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
[[nodiscard]] inline bool isLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Writes the UTF-8 form of a code point at out; returns its length.
inline std::size_t putUtf8(char* out, std::uint32_t cp) {
  const auto put = [&out](std::size_t i, std::uint32_t b) { out[i] = static_cast<char>(b); };
  if (cp < 0x80) {
    put(0, cp);
    return 1;
  }
  if (cp < 0x800) {
    put(0, 0xC0 | (cp >> 6));
    put(1, 0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    put(0, 0xE0 | (cp >> 12));
    put(1, 0x80 | ((cp >> 6) & 0x3F));
    put(2, 0x80 | (cp & 0x3F));
    return 3;
  }
  put(0, 0xF0 | (cp >> 18));
  put(1, 0x80 | ((cp >> 12) & 0x3F));
  put(2, 0x80 | ((cp >> 6) & 0x3F));
  put(3, 0x80 | (cp & 0x3F));
  return 4;
}

}  // namespace skiffwise::json
