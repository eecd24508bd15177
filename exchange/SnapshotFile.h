#pragma once

#include <string>
#include <variant>

#include "exchange/FileSystem.h"
#include "exchange/Snapshot.h"

namespace skiffwise {

// Why a snapshot file gives no menu. A refused document's words are put
// together only when asked for.
struct NoMenu {
  // A document read whole whose "roots" is empty.
  struct NoRoots {};

  std::variant<FileFault, SnapshotRefusal, NoRoots> why;

  // For people to read.
  [[nodiscard]] std::string reason() const;
};

// The snapshot file at path as a menu request takes it: a snapshot with at
// least one root, decoded in the very buffer that the file was read into,
// or why there is no menu. A file that changed while it was read is a
// damaged document; the next request reads it again.
[[nodiscard]] std::variant<Snapshot, NoMenu> readSnapshotFile(FileSystem& files, const std::string& path);

// The same verdict over what reading the file at path gave, decoded in the
// very buffer, which the snapshot takes.
[[nodiscard]] std::variant<Snapshot, NoMenu> snapshotFromFile(std::variant<WholeFile, FileFault>&& file,
                                                              const std::string& path);
// The same over a copy, file being left as it was.
[[nodiscard]] std::variant<Snapshot, NoMenu> snapshotFromFile(const std::variant<WholeFile, FileFault>& file,
                                                              const std::string& path);

}  // namespace skiffwise
