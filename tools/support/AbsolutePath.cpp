#include "tools/support/AbsolutePath.h"

#include <filesystem>
#include <string_view>

namespace skiffwise {

std::string absolutePath(const std::string& path) {
  std::string absolute = path;
  if (path.empty() || path.front() != '/') {
    std::error_code error;
    absolute = std::filesystem::current_path(error).string() + '/' + path;
  }
  // "." and empty components go; ".." stays, since removing it changes the
  // meaning where a folder on the way is a symbolic link.
  std::string cleaned;
  std::size_t start = 0;
  while (start <= absolute.size()) {
    std::size_t end = absolute.find('/', start);
    if (end == std::string::npos) end = absolute.size();
    const std::string_view component(absolute.data() + start, end - start);
    if (!component.empty() && component != ".") {
      cleaned += '/';
      cleaned += component;
    }
    start = end + 1;
  }
  return cleaned.empty() ? "/" : cleaned;
}

}  // namespace skiffwise
