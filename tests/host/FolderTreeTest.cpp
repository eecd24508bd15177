/*
 * Runs snapshotOfFolderTree on real folders and checks the nodes, warnings and faults that come
 * back. Where names, order, nesting and paths matter, shapeOf turns the nodes into one string that
 * checks them together. The fixture creates only the directory above root; root itself appears
 * with the first call of folders.
 */
#include "host/FolderTree.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exchange/SnapshotBuilder.h"
#include "platform/posix/PosixHostFileSystem.h"
#include "tests/TemporaryDirectory.h"
#include "tests/host/FileTimes.h"
#include "tests/support/Unprivileged.h"

namespace skiffwise {
namespace {

namespace fs = std::filesystem;

const DateTime kGenerated = *parseDateTime("2025-03-14T09:26:53Z");

// "name[children]" for each node; a path other than the parent's and the
// name shows too.
std::string shapeOf(const SnapshotNodes& nodes, std::string_view parent) {
  std::string out;
  for (const auto& node : nodes) {
    if (!out.empty()) out += ' ';
    out += node.name;
    // The recursion hands each node's own path down as the parent, so a wrong path shows at the
    // node where it arises; while the paths agree, Archive holding 2025 gives just Archive[2025].
    if (node.path != std::string(parent) + "/" + std::string(node.name)) {
      out += "(at " + std::string(node.path) + ")";
    }
    if (!node.children.empty()) {
      out += '[';
      out += shapeOf(node.children, node.path);
      out += ']';
    }
  }
  return out;
}

class FolderTreeTest : public testing::Test {
 protected:
  void folders(const std::vector<std::string>& paths) {
    for (const auto& path : paths) fs::create_directories(root + "/" + path);
  }
  FolderTree walked(std::size_t depth = kMaxSnapshotDepth) {
    auto tree = snapshotOfFolderTree(files, root, depth, kGenerated);
    if (auto* fault = std::get_if<FileFault>(&tree)) ADD_FAILURE() << fault->reason;
    if (std::holds_alternative<FolderTree>(tree)) return std::get<FolderTree>(std::move(tree));
    // The failure is already recorded, so an empty snapshot lets the calling test run on without a
    // variant to unpack.
    return FolderTree{SnapshotBuilder(kGenerated).build(), {}};
  }

  TemporaryDirectory scratch;
  const std::string root = (scratch.path() / "tree").string();
  PosixHostFileSystem files;
};

TEST_F(FolderTreeTest, SubfoldersBecomeNodesInNameOrderWithTheirAbsolutePaths) {
  folders({"file 10", "File 2/b", "File 2/A", "Archive/2025/12", "Archive/2025/3"});
  writeFile(root + "/a file", "");
  const auto tree = walked();
  // 3 stands before 12, so digits compare as a number; by bytes 12 would come first. The plain
  // file gives no node and no warning.
  EXPECT_EQ(shapeOf(tree.snapshot.roots(), root), "Archive[2025[3 12]] File 2[A b] file 10");
  EXPECT_EQ(tree.snapshot.roots().front().path, root + "/Archive");
  EXPECT_EQ(tree.snapshot.generated(), kGenerated);
  EXPECT_TRUE(tree.warnings.empty());
}

TEST_F(FolderTreeTest, StopsAtTheDepthAskedForAndAtMostAtTheReadersLimit) {
  std::string deep = "d";
  // One level plus 299 more makes 300, deeper than the limit of 255, so both the default and a
  // request for 1000 are cut there.
  for (int level = 1; level < 300; ++level) deep += "/d";
  folders({deep});
  const auto depthOf = [](const FolderTree& tree) {
    std::size_t depth = 0;
    for (SnapshotNodes nodes = tree.snapshot.roots(); !nodes.empty(); nodes = nodes.front().children) ++depth;
    return depth;
  };
  EXPECT_EQ(depthOf(walked(1)), 1u);
  EXPECT_EQ(depthOf(walked(3)), 3u);
  EXPECT_EQ(depthOf(walked()), 255u);
  EXPECT_EQ(depthOf(walked(1000)), 255u);
  EXPECT_EQ(kMaxSnapshotDepth, 255u);
}

TEST_F(FolderTreeTest, FollowsNoLinkAndSkipsHiddenFoldersAndNamesThatAreNotUtf8WithAWarning) {
  folders({"kept/.git/objects", ".hidden", "kept/in", std::string("bad\xFF")});
  fs::create_directory_symlink(root + "/kept", root + "/link to kept");
  // Following this link would lead the walk out of the tree and round without end. Links leave
  // neither a node nor a warning.
  fs::create_directory_symlink("/", root + "/kept/in/loop to the top");
  const auto tree = walked();
  EXPECT_EQ(shapeOf(tree.snapshot.roots(), root), "kept[in]");
  EXPECT_EQ(tree.warnings, (std::vector<std::string>{"skipped hidden folder " + root + "/.hidden",
                                                     "skipped " + root + "/bad\xFF: the name is not UTF-8",
                                                     "skipped hidden folder " + root + "/kept/.git"}));
}

TEST_F(FolderTreeTest, AnUnreadableSubfolderIsSkippedWithAWarningAndAnUnreadableRootIsAFault) {
  folders({"open/inside", "shut/inside"});
  // Root reads folders whatever their mode bits, so the walk runs in a child without privileges,
  // and that child has to get through this directory to reach the tree.
  fs::permissions(scratch.path(), fs::perms::all);
  fs::permissions(root + "/shut", fs::perms::none);
  const std::string report = reportOfUnprivilegedChild([&] {
    PosixHostFileSystem own;
    auto tree = snapshotOfFolderTree(own, root, kMaxSnapshotDepth, kGenerated);
    if (!std::holds_alternative<FolderTree>(tree)) return std::get<FileFault>(tree).reason;
    const auto& walkedTree = std::get<FolderTree>(tree);
    std::string out = shapeOf(walkedTree.snapshot.roots(), root);
    for (const auto& warning : walkedTree.warnings) out += "\n" + warning;
    // The folder that was skipped with a warning as a subfolder is a fault as the starting point.
    auto shut = snapshotOfFolderTree(own, root + "/shut", kMaxSnapshotDepth, kGenerated);
    return out + "\n" + (std::holds_alternative<FileFault>(shut) ? std::get<FileFault>(shut).reason : "read");
  });
  // Given back so that the folder can be emptied and removed when the test ends.
  fs::permissions(root + "/shut", fs::perms::owner_all);
  EXPECT_EQ(report, "open[inside]\nskipped " + root + "/shut: Permission denied\ncannot read " + root +
                        "/shut: Permission denied");
}

TEST_F(FolderTreeTest, ARootThatIsMissingOrNotUtf8IsAFault) {
  // The folder root does not exist here, as folders was not called.
  auto missing = snapshotOfFolderTree(files, root, 1, kGenerated);
  ASSERT_TRUE(std::holds_alternative<FileFault>(missing));
  EXPECT_EQ(std::get<FileFault>(missing).reason, "cannot read " + root + ": No such file or directory");
  // C3 opens a two-byte sequence that never gets its second byte. The reason speaks of the
  // encoding, not of a missing folder.
  auto notUtf8 = snapshotOfFolderTree(files, "/tmp/\xC3", 1, kGenerated);
  ASSERT_TRUE(std::holds_alternative<FileFault>(notUtf8));
  EXPECT_EQ(std::get<FileFault>(notUtf8).reason, "the path /tmp/\xC3 is not UTF-8");
}

}  // namespace
}  // namespace skiffwise
