#include "tools/finder/StandInSetup.h"

#include <cstdlib>
#include <filesystem>

namespace skiffwise::finder {

void configureHome(StandInPlatform& platform, const std::optional<std::string>& home) {
  const char* processHome = std::getenv("HOME");
  platform.processHome = processHome != nullptr ? processHome : "";
  if (home) {
    platform.userDatabase = StandInPlatform::UserDatabase::entryWithHome;
    platform.userDatabaseHome = absolutePath(*home);
  }
}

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

}  // namespace skiffwise::finder
