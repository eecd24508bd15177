#include "exchange/SnapshotFile.h"

#include <cerrno>
#include <new>
#include <optional>

#include "exchange/FileSizeBounds.h"

namespace skiffwise {

namespace {

// Size and modification time (to the nanosecond) of the open file, before
// and after, and the count of bytes read. The status-change time, links and
// inode are left out: a host that renames a new file over the old one
// changes those while the file that was opened stays whole.
bool readWhole(const WholeFile& file) {
  return file.opened.size == file.afterRead.size && file.opened.modified == file.afterRead.modified &&
         file.bytes.size() == file.opened.size;
}

// Why bytes that reading the file gave are not its whole content, if they
// are not.
std::optional<NoMenu> notWhole(const std::variant<WholeFile, FileFault>& file, const std::string& path) {
  if (const auto* fault = std::get_if<FileFault>(&file)) {
    if (fault->found == FileFault::Found::tooLarge) {
      return NoMenu{FileFault{fault->error, path + " is " + fault->reason, fault->found}};
    }
    return NoMenu{described("cannot read " + path, *fault)};
  }
  // Bytes from elsewhere than a file meet the same bound.
  if (std::get<WholeFile>(file).bytes.size() > kMaxSnapshotFileSize) {
    return NoMenu{
        FileFault{0, path + " is larger than " + sizeText(kMaxSnapshotFileSize), FileFault::Found::tooLarge}};
  }
  if (!readWhole(std::get<WholeFile>(file))) {
    return NoMenu{FileFault{0, "cannot read " + path + ": the file changed while it was read"}};
  }
  return std::nullopt;
}

std::variant<Snapshot, NoMenu> decoded(ByteBuffer bytes, const std::string& path) try {
  auto read = readSnapshot(std::move(bytes));
  if (auto* refusal = std::get_if<SnapshotRefusal>(&read)) return NoMenu{std::move(*refusal)};
  auto& snapshot = std::get<Snapshot>(read);
  if (snapshot.roots().empty()) return NoMenu{NoMenu::NoRoots{}};
  return std::move(snapshot);
} catch (const std::bad_alloc&) {
  return NoMenu{FileFault{ENOMEM, "cannot read " + path + ": not enough memory for its nodes"}};
}

}  // namespace

std::string NoMenu::reason() const {
  if (const auto* refusal = std::get_if<SnapshotRefusal>(&why)) return refusal->description();
  if (std::holds_alternative<NoRoots>(why)) return "the snapshot has no roots";
  return std::get<FileFault>(why).reason;
}

std::variant<Snapshot, NoMenu> snapshotFromFile(std::variant<WholeFile, FileFault>&& file,
                                                const std::string& path) {
  if (auto why = notWhole(file, path)) return std::move(*why);
  return decoded(std::move(std::get<WholeFile>(file).bytes), path);
}

std::variant<Snapshot, NoMenu> snapshotFromFile(const std::variant<WholeFile, FileFault>& file,
                                                const std::string& path) {
  if (auto why = notWhole(file, path)) return std::move(*why);
  try {
    return decoded(ByteBuffer::copyOf(std::get<WholeFile>(file).bytes.view()), path);
  } catch (const std::bad_alloc&) {
    return NoMenu{FileFault{ENOMEM, "cannot read " + path + ": not enough memory for a copy of it"}};
  }
}

std::variant<Snapshot, NoMenu> readSnapshotFile(FileSystem& files, const std::string& path) {
  return snapshotFromFile(files.readWholeFile(path, kMaxSnapshotFileSize), path);
}

}  // namespace skiffwise
