#include "tools/host/ExchangeDirectoryOption.h"

#include <cstdlib>
#include <filesystem>

#include "exchange/ExchangeDirectory.h"
#include "platform/posix/RealUserDatabase.h"

namespace skiffwise::host {

std::string exchangeDirectoryFor(const std::optional<std::string>& home) {
  if (home) return exchangeDirectoryPath(absolutePath(*home));
  if (const auto entry = lookUpRealUser(); entry && entry->home) return exchangeDirectoryPath(*entry->home);
  const char* processHome = std::getenv("HOME");
  return exchangeDirectoryPath(processHome != nullptr ? processHome : "");
}

std::string absolutePath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  std::error_code error;
  const auto base = std::filesystem::current_path(error);
  return (base / path).string();
}

}  // namespace skiffwise::host
