#include "tools/finder/StandInSetup.h"

#include <cstdlib>

namespace skiffwise::finder {

void configureHome(StandInPlatform& platform, const std::optional<std::string>& home) {
  const char* processHome = std::getenv("HOME");
  platform.processHome = processHome != nullptr ? processHome : "";
  if (home) {
    platform.userDatabase = StandInPlatform::UserDatabase::entryWithHome;
    platform.userDatabaseHome = *home;
  }
}

}  // namespace skiffwise::finder
