/*
 * Encodes a text as a quoted JSON string behind what out already holds, checking all of it as
 * UTF-8 before the first byte is appended, so that a refusal leaves out as it was.
 */
#include "exchange/JsonWriter.h"

#include "exchange/Utf8.h"

namespace skiffwise {

bool appendJsonString(std::string& out, std::string_view text) {
  if (!isValidUtf8(text)) return false;
  static constexpr char kHex[] = "0123456789abcdef";
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '/':
        out += "\\/";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Bytes from 0x80 up are copied, as byte is unsigned; 0x1F gives the digits 1 and f.
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return true;
}

}  // namespace skiffwise
