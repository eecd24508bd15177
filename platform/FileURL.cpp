/*
 * Converts between a POSIX path and the text of a file URL, and finds a URL's parent folder on the
 * encoded text. Both directions work on bytes, so é becomes %C3%A9 and the two escapes decode to
 * it again. Because fromPath encodes the percent sign itself, path gives back an absolute UTF-8
 * path unchanged, save for trailing slashes.
 */
#include "platform/FileURL.h"

#include "exchange/FilePath.h"
#include "exchange/Utf8.h"

namespace skiffwise {

namespace {

constexpr std::string_view kScheme = "file://";

bool staysUnencoded(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(c)) != std::string_view::npos;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

FileURL FileURL::fromPath(std::string_view path, bool isDirectory) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text(kScheme);
  for (const char c : path) {
    // The byte must be unsigned: a negative char shifted right would give an index outside kHex.
    const auto byte = static_cast<unsigned char>(c);
    if (staysUnencoded(byte)) {
      text += c;
    } else {
      text += '%';
      text += kHex[byte >> 4];
      text += kHex[byte & 0xF];
    }
  }
  if (isDirectory && text.back() != '/') text += '/';
  return FileURL(std::move(text));
}

std::optional<std::string> FileURL::path() const {
  std::string_view encoded(text_);
  if (encoded.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  encoded.remove_prefix(kScheme.size());
  if (encoded.substr(0, 9) == "localhost") encoded.remove_prefix(9);
  std::string decoded;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    // An escape needs two hex digits within the text; a stray one such as %zz or a final %4 is
    // kept as it stands.
    if (encoded[i] == '%' && i + 2 < encoded.size() && hexValue(encoded[i + 1]) >= 0 &&
        hexValue(encoded[i + 2]) >= 0) {
      decoded += static_cast<char>(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2]));
      i += 2;
    } else {
      decoded += encoded[i];
    }
  }
  decoded = withoutTrailingSlashes(decoded);
  if (decoded.empty()) decoded.push_back('/');
  // Tested after decoding, as escapes such as %FF can give bytes that are not UTF-8.
  if (!isValidUtf8(decoded)) return std::nullopt;
  return decoded;
}

FileURL FileURL::deletingLastPathComponent() const {
  std::string text = text_;
  const std::size_t root = kScheme.size() + 1;  // just past "file:///"
  while (text.size() > root && text.back() == '/') text.pop_back();
  const std::size_t slash = text.rfind('/');
  // Without a slash past the scheme's own there is no parent to name, so the URL comes back
  // unchanged.
  if (slash == std::string::npos || slash + 1 < root) return FileURL(text_);
  // The slash is kept: after the scheme, /a/b/ becomes /a/, /a becomes /, and / stays.
  text.resize(slash + 1);
  return FileURL(std::move(text));
}

}  // namespace skiffwise
