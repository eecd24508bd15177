#include "tools/finder/StandInSetup.h"

#include <cstdlib>

namespace skiffwise::finder {

void configureHome(StandInPlatform& platform, const std::optional<std::string>& home) {
  const char* processHome = std::getenv("HOME");
  platform.processHome = processHome != nullptr ? processHome : "";
  if (home) {
    // DIR is the home, whatever the environment names: the data home goes too.
    platform.userDatabase = StandInPlatform::UserDatabase::entryWithHome;
    platform.userDatabaseHome = *home;
  } else if (const char* dataHome = std::getenv("XDG_DATA_HOME")) {
    platform.dataHome = dataHome;
  }
}

}  // namespace skiffwise::finder
