/*
 * Builds the exchange directory's path by joining text, without looking at the disk.
 * exchangeDirectoryPath picks the macOS or the XDG rule at compile time, while both rules can be
 * called on either platform.
 */
#include "exchange/ExchangeDirectory.h"

#include "exchange/FilePath.h"

namespace skiffwise {

namespace {

// folder + "/" + below + "/", with no "/" doubled.
std::string folderBelow(std::string_view folder, std::string_view below) {
  // Stripping folder first makes "/home/a" and "/home/a//" give the same path; pathIn alone would
  // keep both slashes.
  std::string path = pathIn(withoutTrailingSlashes(folder), below);
  path += '/';
  return path;
}

}  // namespace

std::string macExchangeDirectoryPath(std::string_view home) {
  return folderBelow(home, kMacExchangeDirectoryBelowHome);
}

std::string xdgExchangeDirectoryPath(std::string_view home, std::optional<std::string_view> dataHome) {
  // The XDG rule ignores a relative or empty value.
  if (dataHome && dataHome->starts_with('/')) return folderBelow(*dataHome, kExchangeFolderName);
  std::string below(kDataHomeBelowHome);
  below += '/';
  below += kExchangeFolderName;
  return folderBelow(home, below);
}

std::string exchangeDirectoryPath(std::string_view home, std::optional<std::string_view> dataHome) {
#if defined(__APPLE__)
  static_cast<void>(dataHome);
  return macExchangeDirectoryPath(home);
#else
  return xdgExchangeDirectoryPath(home, dataHome);
#endif
}

}  // namespace skiffwise
