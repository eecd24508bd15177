/*
 * Joins and trims paths as text only, so "..", symbolic links and inner slashes stay as written.
 */
#include "exchange/FilePath.h"

namespace skiffwise {

std::string withoutTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  return std::string(path);
}

std::string pathIn(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // An empty folder gets the "/" as well.
  if (!path.ends_with('/')) path += '/';
  path += name;
  return path;
}

}  // namespace skiffwise
