#include "exchange/SnapshotFile.h"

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

}  // namespace

std::variant<Snapshot, NoMenu> snapshotFromFile(const std::variant<WholeFile, FileFault>& file,
                                                const std::string& path) {
  if (const auto* fault = std::get_if<FileFault>(&file))
    return NoMenu{"cannot read " + path + ": " + fault->reason};
  const auto& whole = std::get<WholeFile>(file);
  if (!readWhole(whole)) return NoMenu{"cannot read " + path + ": the file changed while it was read"};
  auto read = readSnapshot(whole.bytes.view());
  if (auto* unreadable = std::get_if<Unreadable>(&read)) return NoMenu{std::move(unreadable->description)};
  auto& snapshot = std::get<Snapshot>(read);
  if (snapshot.roots.empty()) return NoMenu{"the snapshot has no roots"};
  return std::move(snapshot);
}

std::variant<Snapshot, NoMenu> readSnapshotFile(FileSystem& files, const std::string& path) {
  // The bytes are dropped before the caller builds anything from the records.
  return snapshotFromFile(files.readWholeFile(path), path);
}

}  // namespace skiffwise
