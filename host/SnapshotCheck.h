#pragma once

#include <string>
#include <variant>

#include "exchange/FileSystem.h"

namespace skiffwise {

// What the extension makes of a snapshot file, said in one line.
struct SnapshotVerdict {
  enum class Kind {
    // A menu: "menu: N destinations, depth D, generated <text as written>".
    menu,
    // Read whole but without roots, so no menu: "no menu: <reason>".
    noRoots,
    // Not read whole, so no menu: "no menu: <reason>", the reason being
    // where reading stopped or why the file could not be read.
    unreadable,
  };
  Kind kind = Kind::unreadable;
  std::string line;

  [[nodiscard]] bool menu() const { return kind == Kind::menu; }
};

// The verdict on what reading the file at path gave, through the very
// function of the extension's menu request, which decodes the bytes where
// they are: they are the verdict's to spoil.
[[nodiscard]] SnapshotVerdict snapshotVerdict(std::variant<WholeFile, FileFault>&& file,
                                              const std::string& path);
// The same over a copy, file being left as it was.
[[nodiscard]] SnapshotVerdict snapshotVerdict(const std::variant<WholeFile, FileFault>& file,
                                              const std::string& path);

// The verdict on the snapshot file at path as a menu request would read it now.
[[nodiscard]] SnapshotVerdict checkSnapshotFile(FileSystem& files, const std::string& path);

}  // namespace skiffwise
