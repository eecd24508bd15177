/*
 * Takes the text one UTF-8 sequence at a time and appends it to a new string, either as it is or
 * as an escape.
 */
#include "exchange/PrintableText.h"

#include "exchange/Utf8.h"

namespace skiffwise {

namespace {

// C1 controls, the Unicode bidirectional controls (ALM, LRM, RLM, LRE to
// RLO, LRI to PDI) and U+2028, U+2029.
bool shownAsCodePoint(char32_t c) {
  // All of these lie below 0x10000, so four hex digits hold each.
  return (c >= 0x80 && c <= 0x9F) || c == 0x61C || c == 0x200E || c == 0x200F ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void appendEscape(std::string& out, char kind, char32_t value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '\\';
  out += kind;
  // Highest digit first: 0x1B with two digits takes shifts 4 and 0 and gives 1b.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

}  // namespace

std::string printableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = utf8SequenceLength(text);
    if (length == 0) {
      appendEscape(out, 'x', static_cast<unsigned char>(text.front()), 2);
      // Drops one byte only, so a whole character right after a bad byte is still shown as itself.
      text.remove_prefix(1);
      continue;
    }
    const char32_t c = utf8CodePoint(text, length);
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7F) {
      appendEscape(out, 'x', c, 2);
    } else if (shownAsCodePoint(c)) {
      appendEscape(out, 'u', c, 4);
    } else {
      out += text.substr(0, length);
    }
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace skiffwise
