#include "exchange/ExchangeDirectory.h"

namespace skiffwise {

std::string exchangeDirectoryPath(std::string_view home) {
  std::string path(home);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path != "/") path += '/';
  path += kExchangeDirectoryBelowHome;
  path += '/';
  return path;
}

}  // namespace skiffwise
