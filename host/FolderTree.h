#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "exchange/HostFileSystem.h"
#include "exchange/Snapshot.h"

namespace skiffwise {

struct FolderTree {
  Snapshot snapshot;
  // One line for each folder left out, in the order they were met, with
  // the path as it is: whoever prints it escapes it.
  std::vector<std::string> warnings;
};

// A snapshot whose roots are root's subfolders, each node named as its
// folder and carrying the folder's path, down to depth levels (1 gives the
// roots alone). Symbolic links are not followed; hidden folders, names that
// are not UTF-8 and subfolders that cannot be read are left out with a
// warning. Siblings stand in the order of comesBefore. root is an absolute
// path; a fault when it cannot be read or is not UTF-8.
[[nodiscard]] std::variant<FolderTree, FileFault> snapshotOfFolderTree(HostFileSystem& files,
                                                                       const std::string& root,
                                                                       std::size_t depth, DateTime generated);

}  // namespace skiffwise
