#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace skiffwise {

// A file URL in its percent-encoded text form, as the platform hands it
// over ("file:///Users/me/a%20b.txt").
class FileURL {
 public:
  [[nodiscard]] static FileURL fromPath(std::string_view path, bool isDirectory);
  [[nodiscard]] static FileURL fromText(std::string text) { return FileURL(std::move(text)); }

  const std::string& text() const { return text_; }

  // The percent-decoded POSIX path without a trailing slash ("/" stays);
  // none when the decoded bytes are not UTF-8, as the platform gives no
  // path for such a URL.
  [[nodiscard]] std::optional<std::string> path() const;

  [[nodiscard]] FileURL deletingLastPathComponent() const;

  friend bool operator==(const FileURL&, const FileURL&) = default;

 private:
  explicit FileURL(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace skiffwise
