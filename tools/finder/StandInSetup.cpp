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
  if (!path.empty() && path.front() == '/') return path;
  std::error_code error;
  const auto base = std::filesystem::current_path(error);
  return (base / path).string();
}

}  // namespace skiffwise::finder
