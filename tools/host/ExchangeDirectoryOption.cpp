#include "tools/host/ExchangeDirectoryOption.h"

#include <cstdlib>

#include "exchange/ExchangeDirectory.h"
#include "platform/posix/RealUserDatabase.h"

namespace skiffwise::host {

std::string exchangeDirectoryFor(const std::optional<std::string>& home) {
  if (home) return exchangeDirectoryPath(*home);
  if (const auto entry = lookUpRealUser(); entry && entry->home) return exchangeDirectoryPath(*entry->home);
  const char* processHome = std::getenv("HOME");
  return exchangeDirectoryPath(processHome != nullptr ? processHome : "");
}

}  // namespace skiffwise::host
