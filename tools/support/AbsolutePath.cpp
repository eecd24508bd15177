#include "tools/support/AbsolutePath.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace skiffwise {

namespace {

// "." and empty components go; ".." stays, since removing it changes the
// meaning where a folder on the way is a symbolic link.
std::string withoutDotComponents(std::string_view absolute) {
  std::string cleaned;
  std::size_t start = 0;
  while (start <= absolute.size()) {
    std::size_t end = absolute.find('/', start);
    if (end == std::string_view::npos) end = absolute.size();
    const std::string_view component = absolute.substr(start, end - start);
    if (!component.empty() && component != ".") {
      cleaned += '/';
      cleaned += component;
    }
    start = end + 1;
  }
  return cleaned.empty() ? "/" : cleaned;
}

// The text made absolute in place, or why it cannot be.
std::string madeAbsolute(std::string& text) {
  if (text.empty()) return "must not be empty";
  if (text.front() != '/') {
    std::error_code error;
    const auto workingDirectory = std::filesystem::current_path(error);
    // Without one, a relative path would silently name a file under "/".
    if (error) return text + " is relative, and the working directory cannot be had: " + error.message();
    text = workingDirectory.string() + '/' + text;
  }
  text = withoutDotComponents(text);
  return {};
}

}  // namespace

CLI::Validator absolutePathArgument() { return {madeAbsolute, "", "absolute path"}; }

}  // namespace skiffwise
