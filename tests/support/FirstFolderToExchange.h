#pragma once

#include <filesystem>

#include "exchange/ExchangeDirectory.h"

namespace skiffwise {

// The first folder below home on the way to this platform's exchange
// directory: without it, no level of the way is left.
inline std::filesystem::path firstFolderToExchange(const std::filesystem::path& home) {
  const std::filesystem::path exchange = exchangeDirectoryPath(home.string());
  return home / *exchange.lexically_relative(home).begin();
}

}  // namespace skiffwise
