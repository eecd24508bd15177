/*
 * Checks what a read of the snapshot file gives when the file changes midway, a system call fails
 * or the content yields no menu. The table tests write a file into a temporary directory, arm a
 * fault-injecting file system, call readSnapshotFile and compare the one string that reasonOf
 * makes of the result. Arming must come before the read, because each change or error is tied to
 * the nth call of its kind. Later tests hand made-up file statuses to snapshotFromFile, then drive
 * the whole extension, at the end against a second process that keeps rewriting the file.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "exchange/SnapshotFile.h"
#include "platform/testing/FaultInjectingFileSystem.h"
#include "tests/ExtensionFixture.h"
#include "tests/TemporaryDirectory.h"

namespace skiffwise {
namespace {

namespace fs = std::filesystem;
using Call = SystemCalls::Call;

void writeFile(const fs::path& path, const std::string& content) {
  // The stream is a temporary, so it is flushed and closed when this statement ends, and whoever
  // reads next sees the whole content.
  std::ofstream(path, std::ios::binary) << content;
}

// Same size as the first, so that only the time can tell them apart.
const std::string kFirst = snapshotWith({node("a1", "/a/1"), node("a2", "/a/2")});
const std::string kSecond = snapshotWith({node("b1", "/b/1"), node("b2", "/b/2")});

// Folds both outcomes into one string: a failure gives its reason, a menu gives "menu " and the
// name of its first root, so kFirst reads as "menu a1". A snapshot passed here needs at least one
// root for front().
std::string reasonOf(const std::variant<Snapshot, NoMenu>& read) {
  if (const auto* noMenu = std::get_if<NoMenu>(&read)) return noMenu->reason();
  return "menu " + std::string(std::get<Snapshot>(read).roots().front().name);
}

// Sets access and modification time alike. A failing ASSERT returns from this helper only; the
// calling test goes on.
void setModificationTime(const fs::path& path, std::int64_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct ChangeCase {
  const char* label;
  Call call;
  // Counted from 1: the second fstat is the look taken after the read.
  std::size_t nth;
  void (*change)(const fs::path& file);
  // "torn" stands for the full message, which holds the temporary path and so cannot be written in
  // the table. Other values are compared as they stand.
  const char* outcome;
};

class ChangeDuringTheRead : public testing::TestWithParam<ChangeCase> {};

// The change comes between two of the looks that the read takes.
TEST_P(ChangeDuringTheRead, IsSeenForWhatItIs) {
  const TemporaryDirectory dir;
  const fs::path file = dir.path() / "menu-snapshot.json";
  writeFile(file, kFirst);
  // A pinned time makes the later changes of time differ from it by known amounts, whatever the
  // clock says.
  setModificationTime(file, 1'000'000);
  FaultInjectingFileSystem files;
  files.calls.beforeCall(GetParam().call, GetParam().nth, [&] { GetParam().change(file); });

  const std::string outcome = reasonOf(readSnapshotFile(files, file.string()));

  const std::string expected = GetParam().outcome;
  EXPECT_EQ(outcome, expected == "torn"
                         ? "cannot read " + file.string() + ": the file changed while it was read"
                         : expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChangeDuringTheRead,
    testing::Values(
        ChangeCase{"GrowsBeforeTheRead", Call::read, 1,
                   [](const fs::path& file) { std::ofstream(file, std::ios::app) << "   "; }, "torn"},
        ChangeCase{"ShrinksBeforeTheRead", Call::read, 1,
                   [](const fs::path& file) { fs::resize_file(file, 10); }, "torn"},
        // Rewritten in place to the same size between the read and the second look.
        ChangeCase{"RewrittenInPlace", Call::fstat, 2,
                   [](const fs::path& file) {
                     // Opening for both input and output does not truncate, and kSecond is as long
                     // as kFirst, so the size never changes while each byte is overwritten.
                     std::fstream(file, std::ios::in | std::ios::out | std::ios::binary) << kSecond;
                     // Set after the stream has closed, since a later flush would stamp the
                     // present time again. One second more than the time set at the start must be
                     // enough to be noticed.
                     setModificationTime(file, 1'000'001);
                   },
                   "torn"},
        ChangeCase{"TouchedOnly", Call::fstat, 2,
                   [](const fs::path& file) { setModificationTime(file, 2'000'000); }, "torn"},
        // A new file renamed over the old one leaves the open file whole.
        ChangeCase{"ReplacedByRename", Call::read, 1,
                   [](const fs::path& file) {
                     // The rename gives the name to a new file, while the descriptor already open
                     // still refers to the old one. The read therefore ends with kFirst whole.
                     writeFile(file.string() + ".new", kSecond);
                     fs::rename(file.string() + ".new", file);
                   },
                   "menu a1"},
        ChangeCase{"StatusChangedOnly", Call::fstat, 2,
                   [](const fs::path& file) { fs::permissions(file, fs::perms(0600)); }, "menu a1"}),
    [](const auto& row) { return std::string(row.param.label); });

struct FaultCase {
  const char* label;
  Call call;
  std::size_t nth;
  int error;
};

class FaultDuringTheRead : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultDuringTheRead, GivesNoMenuAndSaysWhy) {
  const TemporaryDirectory dir;
  const fs::path file = dir.path() / "menu-snapshot.json";
  writeFile(file, kFirst);
  FaultInjectingFileSystem files;
  // Armed after the file is written, so that a sound file is there and the injected error is the
  // sole cause of failure.
  files.calls.fail(GetParam().call, GetParam().nth, GetParam().error);
  const auto read = readSnapshotFile(files, file.string());
  EXPECT_EQ(reasonOf(read), "cannot read " + file.string() + ": " + std::strerror(GetParam().error));
  // The error itself is kept, not only its words.
  ASSERT_TRUE(std::holds_alternative<NoMenu>(read));
  // The check above comes first because std::get throws when the variant holds the other
  // alternative.
  const auto* fault = std::get_if<FileFault>(&std::get<NoMenu>(read).why);
  ASSERT_NE(fault, nullptr);
  EXPECT_EQ(fault->error, GetParam().error);
}

// In the last row the bytes have been read already, yet a failing second look is told by its own
// error and not as a changed file.
INSTANTIATE_TEST_SUITE_P(Table, FaultDuringTheRead,
                         testing::Values(FaultCase{"Open", Call::open, 1, EACCES},
                                         FaultCase{"FirstLook", Call::fstat, 1, EIO},
                                         FaultCase{"Read", Call::read, 1, EIO},
                                         FaultCase{"SecondLook", Call::fstat, 2, EOVERFLOW}),
                         [](const auto& row) { return std::string(row.param.label); });

TEST(SnapshotFile, InterruptedReadsAreRetried) {
  const TemporaryDirectory dir;
  const fs::path file = dir.path() / "menu-snapshot.json";
  writeFile(file, kFirst);
  FaultInjectingFileSystem files;
  // Only the first read fails, so a reader that tries again gets the whole file.
  files.calls.fail(Call::read, 1, EINTR);
  EXPECT_EQ(reasonOf(readSnapshotFile(files, file.string())), "menu a1");
}

TEST(SnapshotFile, SaysWhyADocumentGivesNoMenu) {
  const TemporaryDirectory dir;
  const fs::path file = dir.path() / "menu-snapshot.json";
  PosixFileSystem files;
  EXPECT_EQ(reasonOf(readSnapshotFile(files, file.string())),
            "cannot read " + file.string() + ": " + std::strerror(ENOENT));
  writeFile(file, snapshotWith({}));
  EXPECT_EQ(reasonOf(readSnapshotFile(files, file.string())), "the snapshot has no roots");
  // The JSON is well formed but name is a number. The expected reason comes from readSnapshot on
  // the same bytes, so its wording is not repeated here.
  writeFile(file, "{\"generated\":\"2025-03-14T09:26:53Z\",\"roots\":[{\"name\":1}]}");
  EXPECT_EQ(reasonOf(readSnapshotFile(files, file.string())),
            std::get<SnapshotRefusal>(readSnapshot(*fileContent(file))).description());
  // The file has to go first, as a directory cannot be created under a name that is taken.
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_EQ(reasonOf(readSnapshotFile(files, file.string())),
            "cannot read " + file.string() + ": not a regular file");
}

// Both looks at the file agree, yet the read gave another count of bytes:
// the file was cut and grown back to the same size and time in between.
TEST(SnapshotFile, AReadOfOtherThanTheSizeBothLooksShowIsTorn) {
  // No file is opened in this test; the path only appears in the message.
  const std::string path = "/exchange/menu-snapshot.json";
  for (const std::size_t size : {kFirst.size() - 1, kFirst.size(), kFirst.size() + 1}) {
    const FileStatus status{FileKind::regular, size, {1'000'000, 5}};
    const std::variant<WholeFile, FileFault> read = WholeFile{ByteBuffer::copyOf(kFirst), status, status};
    EXPECT_EQ(
        reasonOf(snapshotFromFile(read, path)),
        size == kFirst.size() ? "menu a1" : "cannot read " + path + ": the file changed while it was read")
        << size;
  }
}

class TornMenus : public ExtensionFixture {
 protected:
  fs::path snapshotFile() const { return exchangeDirectory() / "menu-snapshot.json"; }
};

// A torn read gives that one request no menu and keeps the table; the next
// request reads the file again.
TEST_F(TornMenus, GiveNoMenuOnceAndTheNextRequestReadsAgain) {
  FaultInjectingFileSystem files;
  SkiffwiseSyncExtension torn(platform, files, files);
  publishSnapshot(kFirst);
  ASSERT_NE(torn.menu(0), nullptr);
  // A space after the top-level value is still valid JSON, so the grown file reads well on the
  // next request.
  files.calls.beforeCall(Call::read, 1, [&] { std::ofstream(snapshotFile(), std::ios::app) << " "; });
  EXPECT_EQ(torn.menu(0), nullptr);
  EXPECT_TRUE(platform.logLines.empty());
  const auto again = torn.menu(0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(destinationMenu(again).items.at(0)->title, "a1");
}

// A host that rewrites the file in place, truncating it and writing the
// new version, while another process asks for menus: every menu is one
// version whole, never a mix of two.
TEST_F(TornMenus, NoMenuMixesTwoVersionsOfAFileRewrittenInPlace) {
  std::vector<std::string> firstRoots;
  std::vector<std::string> secondRoots;
  for (int i = 0; i < 2000; ++i) {
    char number[8];
    // Five digits for each number keep the node texts equally long, so both versions have the same
    // size and size alone cannot tell them apart.
    std::snprintf(number, sizeof number, "%05d", i);
    firstRoots.push_back(node(std::string("a") + number, std::string("/a/") + number));
    secondRoots.push_back(node(std::string("b") + number, std::string("/b/") + number));
  }
  const std::string first = snapshotWith(firstRoots);
  const std::string second = snapshotWith(secondRoots);
  publishSnapshot(first);

  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    for (int round = 0; round < 2000; ++round) {
      // The first version is already published, so round 0 begins with the second and each round
      // changes the content.
      const std::string& version = round % 2 == 0 ? second : first;
      const int fd = open(snapshotFile().c_str(), O_WRONLY | O_TRUNC);
      // Four writes a version, so that reads land between them.
      const std::size_t quarter = version.size() / 4 + 1;
      // Rounding the quarter up allows at most four writes: 10 bytes would give a quarter of 3 and
      // writes of 3, 3, 3 and 1.
      for (std::size_t at = 0; at < version.size(); at += quarter) {
        const std::size_t size = std::min(quarter, version.size() - at);
        // _exit skips the exit handlers and stdio buffers that the child copied from the parent.
        // Status 1 fails the parent's check after the loop.
        if (write(fd, version.data() + at, size) != static_cast<ssize_t>(size)) _exit(1);
      }
      close(fd);
    }
    _exit(0);
  }

  std::size_t mixed = 0;
  std::size_t partial = 0;
  int status = 0;
  // With WNOHANG the call returns 0 while the writer runs, so menus are requested until it ends;
  // the call that ends the loop also fills status.
  while (waitpid(writer, &status, WNOHANG) == 0) {
    const auto menu = extension.menu(0);
    // A request that meets a torn or empty file may give no menu; only menus that are given are
    // judged.
    if (!menu) continue;
    const auto& items = destinationMenu(menu).items;
    if (items.size() != 2000) ++partial;
    const char version = items.front()->title.front();
    for (const auto& item : items) {
      // The first letter of a title names its version, so one title that differs from the first
      // marks the menu as mixed. It is counted once.
      if (item->title.front() != version) {
        ++mixed;
        break;
      }
    }
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(mixed, 0u);
  EXPECT_EQ(partial, 0u);
}

}  // namespace
}  // namespace skiffwise
