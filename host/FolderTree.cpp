#include "host/FolderTree.h"

#include <algorithm>
#include <cstdio>

#include "exchange/Utf8.h"
#include "host/HostPaths.h"
#include "host/NameOrder.h"

namespace skiffwise {

namespace {

// A path for a warning line: bytes that are not UTF-8 as \xNN.
std::string printable(std::string_view path) {
  std::string out;
  while (!path.empty()) {
    const std::size_t length = utf8SequenceLength(path);
    if (length > 0) {
      out += path.substr(0, length);
      path.remove_prefix(length);
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(path.front()));
    out += escaped;
    path.remove_prefix(1);
  }
  return out;
}

class TreeWalk {
 public:
  TreeWalk(FileSystem& files, std::size_t depth) : files_(files), depth_(depth) {}

  // The subfolders of folder as nodes at level, or the fault of its listing.
  std::variant<std::vector<SnapshotNode>, FileFault> nodesIn(const std::string& folder, std::size_t level) {
    auto listed = files_.listFolder(folder);
    if (auto* fault = std::get_if<FileFault>(&listed)) return std::move(*fault);
    auto& entries = std::get<std::vector<FolderEntry>>(listed);
    // Links are never followed, so a link to a folder is no subfolder.
    std::erase_if(entries, [](const FolderEntry& entry) { return entry.kind != FileKind::folder; });
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return comesBefore(a.name, b.name); });

    std::vector<SnapshotNode> nodes;
    nodes.reserve(entries.size());
    for (auto& entry : entries) {
      if (!wanted(folder, entry)) continue;
      std::string path = pathIn(folder, entry.name);
      SnapshotNode node{std::move(entry.name), std::move(path), {}};
      if (level < depth_) {
        auto children = nodesIn(node.path, level + 1);
        if (const auto* fault = std::get_if<FileFault>(&children)) {
          warnings.push_back("skipped " + printable(node.path) + ": " + fault->reason);
          continue;
        }
        node.children = std::get<std::vector<SnapshotNode>>(std::move(children));
      }
      nodes.push_back(std::move(node));
    }
    return nodes;
  }

  std::vector<std::string> warnings;

 private:
  bool wanted(const std::string& folder, const FolderEntry& entry) {
    if (entry.name.starts_with('.')) {
      warnings.push_back("skipped hidden folder " + printable(pathIn(folder, entry.name)));
      return false;
    }
    if (!isValidUtf8(entry.name)) {
      warnings.push_back("skipped " + printable(pathIn(folder, entry.name)) + ": the name is not UTF-8");
      return false;
    }
    return true;
  }

  FileSystem& files_;
  std::size_t depth_;
};

}  // namespace

std::variant<FolderTree, FileFault> snapshotOfFolderTree(FileSystem& files, const std::string& root,
                                                         std::size_t depth, DateTime generated) {
  if (!isValidUtf8(root)) return FileFault{0, "the path " + printable(root) + " is not UTF-8"};
  TreeWalk walk(files, std::clamp<std::size_t>(depth, 1, kMaxSnapshotDepth));
  auto roots = walk.nodesIn(root, 1);
  if (auto* fault = std::get_if<FileFault>(&roots)) {
    return FileFault{fault->error, "cannot read " + root + ": " + fault->reason};
  }
  return FolderTree{{generated, std::get<std::vector<SnapshotNode>>(std::move(roots))},
                    std::move(walk.warnings)};
}

}  // namespace skiffwise
