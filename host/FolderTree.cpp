/*
 * Walks a folder's subfolders depth first and feeds them to a SnapshotBuilder. TreeWalk lists and
 * sorts one folder at a time, add turns the entries into nodes, and folders left out become
 * warnings. A fault in listing the root fails the whole call, while one further down costs only
 * that folder and its subtree.
 */
#include "host/FolderTree.h"

#include <algorithm>

#include "exchange/SnapshotBuilder.h"
#include "exchange/Utf8.h"
#include "host/HostPaths.h"
#include "host/NameOrder.h"

namespace skiffwise {

namespace {

class TreeWalk {
 public:
  TreeWalk(HostFileSystem& files, std::size_t depth, SnapshotBuilder& builder)
      : files_(files), depth_(depth), builder_(builder) {}

  // The subfolders of folder in the order of comesBefore, or the fault of
  // its listing.
  std::variant<std::vector<FolderEntry>, FileFault> subfolders(const std::string& folder) {
    auto listed = files_.listFolder(folder);
    if (auto* fault = std::get_if<FileFault>(&listed)) return std::move(*fault);
    auto& entries = std::get<std::vector<FolderEntry>>(listed);
    // Links are never followed, so a link to a folder is no subfolder.
    std::erase_if(entries, [](const FolderEntry& entry) { return entry.kind != FileKind::folder; });
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return comesBefore(a.name, b.name); });
    // entries refers into the variant listed, so it would be copied without the move.
    return std::move(entries);
  }

  // A node for each wanted entry of folder at level, with its subtree.
  void add(const std::string& folder, const std::vector<FolderEntry>& entries, std::size_t level) {
    for (const auto& entry : entries) {
      if (!wanted(folder, entry)) continue;
      const std::string path = pathIn(folder, entry.name);
      // A folder at the last level is not listed, so an unreadable one still becomes a leaf,
      // without a warning.
      if (level == depth_) {
        builder_.leaf(entry.name, path);
        continue;
      }
      // Listed before the node is opened, so a folder that cannot be read leaves no node behind.
      const auto children = subfolders(path);
      if (const auto* fault = std::get_if<FileFault>(&children)) {
        warnings.push_back("skipped " + path + ": " + fault->reason);
        continue;
      }
      builder_.open(entry.name, path);
      add(path, std::get<std::vector<FolderEntry>>(children), level + 1);
      builder_.close();
    }
  }

  std::vector<std::string> warnings;

 private:
  bool wanted(const std::string& folder, const FolderEntry& entry) {
    // Tested first, so a hidden folder gets one warning even when its name is not UTF-8 either.
    if (entry.name.starts_with('.')) {
      warnings.push_back("skipped hidden folder " + pathIn(folder, entry.name));
      return false;
    }
    if (!isValidUtf8(entry.name)) {
      warnings.push_back("skipped " + pathIn(folder, entry.name) + ": the name is not UTF-8");
      return false;
    }
    return true;
  }

  HostFileSystem& files_;
  std::size_t depth_;
  SnapshotBuilder& builder_;
};

}  // namespace

std::variant<FolderTree, FileFault> snapshotOfFolderTree(HostFileSystem& files, const std::string& root,
                                                         std::size_t depth, DateTime generated) {
  // The root begins each node's path. With this check and the one in wanted for names, the paths
  // stay UTF-8.
  if (!isValidUtf8(root)) return FileFault{0, "the path " + root + " is not UTF-8"};
  SnapshotBuilder builder(generated);
  // A depth of 0 becomes 1, and one above kMaxSnapshotDepth is cut to it, which also bounds the
  // recursion of add.
  TreeWalk walk(files, std::clamp<std::size_t>(depth, 1, kMaxSnapshotDepth), builder);
  const auto roots = walk.subfolders(root);
  if (const auto* fault = std::get_if<FileFault>(&roots)) {
    return FileFault{fault->error, "cannot read " + root + ": " + fault->reason};
  }
  walk.add(root, std::get<std::vector<FolderEntry>>(roots), 1);
  return FolderTree{builder.build(), std::move(walk.warnings)};
}

}  // namespace skiffwise
