#include "host/SnapshotCheck.h"

#include "exchange/FileSizeBounds.h"
#include "exchange/SnapshotFile.h"
#include "host/GeneratedText.h"
#include "host/SnapshotSummary.h"

namespace skiffwise {

SnapshotVerdict snapshotVerdict(const std::variant<WholeFile, FileFault>& file, const std::string& path) {
  const auto read = snapshotFromFile(file, path);
  if (const auto* noMenu = std::get_if<NoMenu>(&read)) {
    const auto kind = std::holds_alternative<NoMenu::NoRoots>(noMenu->why)
                          ? SnapshotVerdict::Kind::noRoots
                          : SnapshotVerdict::Kind::unreadable;
    return {kind, "no menu: " + noMenu->reason()};
  }
  const SnapshotSummary summary = summarize(std::get<Snapshot>(read));
  const auto generated = generatedText(std::get<WholeFile>(file).bytes.view());
  return {SnapshotVerdict::Kind::menu, "menu: " + std::to_string(summary.destinations) +
                                           " destinations, depth " + std::to_string(summary.depth) +
                                           ", generated " + generated.value_or("")};
}

SnapshotVerdict checkSnapshotFile(FileSystem& files, const std::string& path) {
  return snapshotVerdict(files.readWholeFile(path, kMaxSnapshotFileSize), path);
}

}  // namespace skiffwise
