/*
 * Turns the outcome of reading a snapshot file into a verdict of one line. Each entry point passes
 * the file through snapshotFromFile and the result to verdictOn, so a failed read needs no path of
 * its own: it ends as a verdict without a menu.
 */
#include "host/SnapshotCheck.h"

#include <utility>

#include "exchange/FileSizeBounds.h"
#include "exchange/SnapshotFile.h"
#include "host/SnapshotSummary.h"
#include "platform/nautilus/MenuBudget.h"

namespace skiffwise {

namespace {

SnapshotVerdict verdictOn(const std::variant<Snapshot, NoMenu>& read) {
  if (const auto* noMenu = std::get_if<NoMenu>(&read)) {
    // The two kinds must stay apart: publishSnapshot refuses an unreadable document but installs
    // one that merely has no roots.
    const auto kind = std::holds_alternative<NoMenu::NoRoots>(noMenu->why)
                          ? SnapshotVerdict::Kind::noRoots
                          : SnapshotVerdict::Kind::unreadable;
    return {kind, "no menu: " + noMenu->reason()};
  }
  const auto& snapshot = std::get<Snapshot>(read);
  const SnapshotSummary summary = summarize(snapshot);
  std::string line = "menu: " + std::to_string(summary.destinations) + " destinations, depth " +
                     std::to_string(summary.depth) + ", generated " + std::string(snapshot.generatedText());
  // A count equal to the budget adds no note, and a larger one changes only the line: the kind
  // stays menu.
  if (nautilusItemsOfWholeTree(summary.destinations, summary.branches) > kNautilusMenuBudget) {
    line += "; more than GNOME Files shows whole (" + std::to_string(kNautilusMenuBudget) + " items)";
  }
  return {SnapshotVerdict::Kind::menu, std::move(line)};
}

}  // namespace

SnapshotVerdict snapshotVerdict(std::variant<WholeFile, FileFault>&& file, const std::string& path) {
  // As a named parameter file is an lvalue, so without std::move the bytes would not be given up
  // for decoding in place.
  return verdictOn(snapshotFromFile(std::move(file), path));
}

SnapshotVerdict snapshotVerdict(const std::variant<WholeFile, FileFault>& file, const std::string& path) {
  return verdictOn(snapshotFromFile(file, path));
}

SnapshotVerdict checkSnapshotFile(FileSystem& files, const std::string& path) {
  return snapshotVerdict(files.readWholeFile(path, kMaxSnapshotFileSize), path);
}

}  // namespace skiffwise
