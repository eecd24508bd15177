/*
 * Finds the home directory and hands it, with the environment's data home, to the rule that forms
 * the exchange path.
 */
#include "extension/ExchangeDirectoryUnderRealHome.h"

#include "exchange/ExchangeDirectory.h"

namespace skiffwise {

std::string exchangeDirectoryUnderRealHome(Platform& platform) {
  const auto entry = platform.userDatabaseEntry();
  const std::string home = entry && entry->home ? *entry->home : platform.processHomeDirectory();
  return exchangeDirectoryPath(home, platform.environmentDataHome());
}

}  // namespace skiffwise
