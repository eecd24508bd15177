#pragma once

#include <string>
#include <variant>

#include "exchange/FileSystem.h"
#include "exchange/Snapshot.h"

namespace skiffwise {

// Why a snapshot file gives no menu, for people to read.
struct NoMenu {
  std::string reason;
};

// The snapshot file at path as a menu request takes it: a snapshot with at
// least one root, or why there is no menu. A file that changed while it was
// read is a damaged document; the next request reads it again.
[[nodiscard]] std::variant<Snapshot, NoMenu> readSnapshotFile(FileSystem& files, const std::string& path);

// The same verdict over what reading the file at path gave.
[[nodiscard]] std::variant<Snapshot, NoMenu> snapshotFromFile(const std::variant<WholeFile, FileFault>& file,
                                                              const std::string& path);

}  // namespace skiffwise
