/*
 * Writes small snapshot documents to a temporary folder and compares the kind and the exact
 * wording of the verdict that checkSnapshotFile gives for each. The cases cover a menu, a snapshot
 * without roots, a malformed date-time and a path with no file behind it.
 */
#include "host/SnapshotCheck.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/posix/PosixHostFileSystem.h"
#include "tests/TemporaryDirectory.h"
#include "tests/host/FileTimes.h"

namespace skiffwise {
namespace {

TEST(SnapshotCheck, SaysInOneLineWhatTheExtensionMakesOfTheFile) {
  const TemporaryDirectory folder;
  const std::string path = (folder.path() / "menu-snapshot.json").string();
  const std::string leaf = R"({"name":"L","path":"/l","children":[]})";
  // The second document counts 5 destinations: A, the L and B below it, the L below B, and the
  // root L; the chain A, B, L makes depth 3. Its nested "generated" must not be mistaken for the
  // top-level one. In the last, column 14 is the opening quote of the value, after the 13
  // characters of {"generated":.
  const struct {
    std::string document;
    SnapshotVerdict::Kind kind;
    std::string line;
  } cases[] = {
      {R"({"generated":"2025-03-14T10:26:53+01:00","roots":[)" + leaf + "]}", SnapshotVerdict::Kind::menu,
       "menu: 1 destinations, depth 1, generated 2025-03-14T10:26:53+01:00"},
      {R"({"roots":[{"name":"A","path":"/a","children":[)" + leaf +
           R"(,{"name":"B","path":"/b","children":[)" + leaf + R"(]}]},)" + leaf +
           R"(],"x":{"generated":"no"},"generated":"2025-03-14T09:26:53Z"})",
       SnapshotVerdict::Kind::menu, "menu: 5 destinations, depth 3, generated 2025-03-14T09:26:53Z"},
      {R"({"generated":"2025-03-14T09:26:53Z","roots":[]})", SnapshotVerdict::Kind::noRoots,
       "no menu: the snapshot has no roots"},
      {R"({"generated":"2025-03-14T09:26:53.5Z","roots":[]})", SnapshotVerdict::Kind::unreadable,
       "no menu: line 1, column 14: generated: not a date-time of the form 2025-03-14T09:26:53Z"},
  };
  PosixHostFileSystem files;
  for (const auto& c : cases) {
    writeFile(path, c.document);
    const auto verdict = checkSnapshotFile(files, path);
    EXPECT_EQ(verdict.kind, c.kind) << c.document;
    EXPECT_EQ(verdict.line, c.line);
  }
  // The message is expected to hold the full path, so it is built from the temporary folder's own
  // name.
  const std::string missing = (folder.path() / "missing.json").string();
  EXPECT_EQ(checkSnapshotFile(files, missing).line,
            "no menu: cannot read " + missing + ": No such file or directory");
}

}  // namespace
}  // namespace skiffwise
