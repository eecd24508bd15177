/*
 * Picks the home folder in a fixed order and builds the exchange directory's path from it; a home
 * given explicitly also keeps XDG_DATA_HOME from being read.
 */
#include "tools/host/ExchangeDirectoryOption.h"

#include <cstdlib>

#include "exchange/ExchangeDirectory.h"
#include "platform/posix/RealUserDatabase.h"

namespace skiffwise::host {

std::string exchangeDirectoryFor(const std::optional<std::string>& home) {
  if (home) return exchangeDirectoryPath(*home);
  const char* dataHomeVariable = std::getenv("XDG_DATA_HOME");
  const auto dataHome =
      dataHomeVariable != nullptr ? std::optional<std::string_view>(dataHomeVariable) : std::nullopt;
  return exchangeDirectoryPath(userHomeFor(std::nullopt), dataHome);
}

std::string userHomeFor(const std::optional<std::string>& home) {
  if (home) return *home;
  // A user entry that has no home falls through to $HOME, just as a missing entry does.
  if (const auto entry = lookUpRealUser(); entry && entry->home) return *entry->home;
  const char* processHome = std::getenv("HOME");
  return processHome != nullptr ? processHome : "";
}

}  // namespace skiffwise::host
